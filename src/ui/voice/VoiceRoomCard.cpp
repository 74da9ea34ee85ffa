/*
 * Shows one room with a language choice and a join button, redrawn in place by render. render
 * stores the room's id and the language now shown; the click and choice handlers read these two,
 * so the signals carry the room last rendered. The card joins nothing itself: the joining key
 * comes in through render, which then changes the button.
 */
#include "ui/voice/VoiceRoomCard.h"

#include "ui/i18n/LanguageSelector.h"
#include "ui/i18n/Translator.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/TextLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quolm::ui {
// For room "17" the key is "room-17"; render compares the joining key with exactly this form.
QString VoiceRoomCard::keyFor(const QString &roomId) {
    return QStringLiteral("room-") + roomId;
}

VoiceRoomCard::VoiceRoomCard(QWidget *parent)
    : QFrame(parent)
    , m_kind(TextLabel::make("voiceRoomKind", "eyebrow", this))
    , m_name(TextLabel::make("voiceRoomName", "cardTitle", this))
    , m_authorized(TextLabel::make("voiceRoomAuthorized", "muted", this))
    , m_languageLabel(TextLabel::make("voiceRoomLanguageLabel", "fieldLabel", this))
    , m_language(new QComboBox(this))
    , m_join(new QPushButton(this)) {
    setObjectName(QStringLiteral("voiceRoomCard"));
    setProperty("role", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    m_language->setObjectName(QStringLiteral("voiceRoomLanguage"));
    LanguageSelector::addLanguages(*m_language);
    m_languageLabel->setBuddy(m_language);
    m_join->setObjectName(QStringLiteral("voiceRoomJoin"));
    m_join->setProperty("variant", QStringLiteral("primary"));

    auto *language = new QVBoxLayout;
    language->setSpacing(4);
    language->addWidget(m_languageLabel);
    language->addWidget(m_language, 0, Qt::AlignLeft);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addWidget(m_kind);
    layout->addWidget(m_name);
    layout->addWidget(m_authorized);
    layout->addLayout(language);
    layout->addWidget(m_join, 0, Qt::AlignLeft);

    connect(m_join, &QPushButton::clicked, this, [this] { Q_EMIT joinRequested(m_roomId); });
    // `activated` comes from the person alone.
    connect(m_language, &QComboBox::activated, this, [this](int index) {
        const QString code = m_language->itemData(index).toString();
        if (code.isEmpty() || code == m_shownLanguage)
            return;
        // Stored before the signal, so picking the same entry again stays silent even if no render
        // has come in between.
        m_shownLanguage = code;
        Q_EMIT languageChosen(m_roomId, code);
    });
}

void VoiceRoomCard::render(const VoiceRoom &room, const std::optional<QString> &joiningKey,
                           const QString &fallbackLanguage, const Translator &translator) {
    m_roomId = room.id;
    // For example "SUPPORT · 3/10": three members of at most ten.
    TextLabel::setText(m_kind, room.roomType.toUpper() + QStringLiteral(" · ") +
                                   QString::number(room.memberCount) + QLatin1Char('/') +
                                   QString::number(room.maxMembers));
    TextLabel::setText(m_name, room.name);
    TextLabel::setText(m_authorized,
                       translator.translate(room.canJoin ? QStringLiteral("voice.authorized")
                                                         : QStringLiteral("voice.notAuthorized")));

    const QString myLanguage = translator.translate(QStringLiteral("voice.myLanguage"));
    TextLabel::setText(m_languageLabel, myLanguage);
    m_language->setAccessibleName(myLanguage + QStringLiteral(", ") + room.name);
    // The customer's own language comes first, then the room's default, then the caller's
    // fallback.
    const QString language = room.preferredLanguage.value_or(room.defaultLanguage.value_or(fallbackLanguage));
    // A code the list lacks gives -1 and the fallback is tried; if that is missing too, the first
    // entry is selected.
    int index = m_language->findData(language);
    if (index < 0)
        index = m_language->findData(fallbackLanguage);
    {
        const QSignalBlocker quiet(m_language);
        m_language->setCurrentIndex(std::max(index, 0));
    }
    // Read back from the list, not taken from the room, because the entry may be a fallback:
    // picking that same entry then counts as no change.
    m_shownLanguage = m_language->currentData().toString();
    m_language->setEnabled(room.canJoin);

    const bool joining = joiningKey && *joiningKey == keyFor(room.id);
    // The first obstacle that applies names the button: no permission, then no transport, then
    // this room's own pending join.
    const char *joinKey = !room.canJoin          ? "voice.inviteRequired"
                          : !room.transportReady ? "voice.transportPending"
                          : joining              ? "voice.joining"
                                                 : "voice.joinDesktop";
    const QString joinText = translator.translate(QString::fromLatin1(joinKey));
    ButtonText::set(m_join, joinText, joinText + QStringLiteral(", ") + room.name);
    // Any joining key blocks the button, another room's included, while the joining text appears
    // just for a match.
    m_join->setEnabled(room.canJoin && room.transportReady && !joiningKey);
}

} // namespace quolm::ui
