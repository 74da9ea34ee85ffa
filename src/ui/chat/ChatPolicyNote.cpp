/*
 * Picks the note for a chat channel from its policy and words it in the current language. The
 * checks run in a fixed order, channel, read-only state, closing time, so a read-only team chat
 * shows its reason even if a closing time is set.
 */
#include "ui/chat/ChatPolicyNote.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LocaleFormat.h"

#include <QDateTime>

namespace quolm::ui {

ChatPolicyNote::Note ChatPolicyNote::forChannel(const QString &channel, const ChatPolicy &policy,
                                                const CurrentLanguage &language) {
    if (channel != QLatin1String("team"))
        return {};
    if (!policy.writable) {
        const bool noTeam = policy.readOnlyReason == QLatin1String("TEAM_CHAT_NO_ACTIVE_TEAM");
        return {Kind::ReadOnly, language.translate(noTeam ? QStringLiteral("orders.teamChatUnavailable")
                                                          : QStringLiteral("orders.teamChatReadOnly"))};
    }
    // Writable without a closing time needs no note: the default one has Kind::None and no text.
    if (!policy.writableUntil)
        return {};
    const QDateTime until = QDateTime::fromString(*policy.writableUntil, Qt::ISODateWithMs);
    // An unreadable moment still says the chat closes; the server's text
    // stands in for the date.
    const LocaleFormat format(language.code());
    const QString time =
        until.isValid() ? format.date(until) + QLatin1Char(' ') + format.time(until) : *policy.writableUntil;
    return {Kind::OpenUntil,
            language.translate(QStringLiteral("orders.teamChat24h"), {{QStringLiteral("time"), time}})};
}

} // namespace quolm::ui
