/*
 * Shows one team member as a row that can be refilled. The constructor lays out the avatar, the
 * texts and the presence label; render() then sets each of them again, so nothing of an earlier
 * member remains. OrderRules decides who is online or ready, and the translator supplies the
 * words.
 */
#include "ui/orders/TeamMemberRow.h"

#include "ui/i18n/Translator.h"
#include "ui/orders/OrderRules.h"
#include "ui/widgets/Avatar.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace quolm::ui {

TeamMemberRow::TeamMemberRow(QWidget *parent)
    : QWidget(parent)
    , m_avatar(new Avatar(this))
    , m_name(TextLabel::make("teamMemberName", "memberName", this))
    , m_readiness(TextLabel::make("teamMemberReadiness", "muted", this))
    , m_presence(TextLabel::make("teamMemberPresence", "presence", this)) {
    setObjectName(QStringLiteral("teamMemberRow"));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    texts->addWidget(m_readiness);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(m_avatar);
    // The stretch gives the name column the spare width and pushes the presence label to the far
    // edge.
    layout->addLayout(texts, 1);
    layout->addWidget(m_presence);
}

void TeamMemberRow::render(const TeamMember &member, const Translator &translator) {
    // Decided once, so that the avatar, the presence text and the style property cannot disagree
    // within a render.
    const bool online = OrderRules::isMemberOnline(member);
    const QString presence =
        translator.translate(online ? QStringLiteral("orders.online") : QStringLiteral("orders.offline"));
    m_avatar->setName(member.displayName);
    m_avatar->setOnline(online);
    m_avatar->setPresenceText(presence);
    m_name->setText(member.displayName);
    m_readiness->setText(translator.translate(OrderRules::isMemberReady(member)
                                                  ? QStringLiteral("orders.ready")
                                                  : QStringLiteral("orders.preparing")));
    m_presence->setText(presence);
    Theme::setStyleProperty(m_presence, "online", online);
}

} // namespace quolm::ui
