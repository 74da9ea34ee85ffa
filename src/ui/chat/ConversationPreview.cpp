/*
 * Prefers what was last written over a description of the channel, and picks that description by
 * channel and, for the team, by whether its chat can still be written to.
 */
#include "ui/chat/ConversationPreview.h"

#include "ui/i18n/Translator.h"

namespace quolm::ui {

QString ConversationPreview::text(const ClientOrder &order, const QString &channel,
                                  const std::optional<ConversationSummary> &summary,
                                  const Translator &translator) {
    if (summary) {
        // Only the exact role "client" is shown as the translated "you".
        const QString sender = summary->senderRole == QLatin1String("client")
                                   ? translator.translate(QStringLiteral("orders.you"))
                                   : summary->senderDisplayName;
        return sender + QStringLiteral(": ") + summary->lastMessage;
    }
    if (channel == QLatin1String("support"))
        return translator.translate(QStringLiteral("messages.supportDesc"));
    // Each channel name other than "support" ends up here.
    return translator.translate(order.teamChatWritable ? QStringLiteral("messages.teamDesc")
                                                       : QStringLiteral("messages.teamReadOnly"));
}

} // namespace quolm::ui
