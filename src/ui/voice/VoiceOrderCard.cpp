/*
 * Shows one order's voice entry and reports its two buttons by order id. The constructor builds
 * the widgets without texts; render fills them in and must run before the card is of use, since
 * until then the stored id is empty. Clicks go out as signals carrying that id, and the card
 * starts no join itself.
 */
#include "ui/voice/VoiceOrderCard.h"

#include "ui/i18n/Translator.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderVoiceJoin.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// A button's name says which order it acts on: every card has the same two.
void setButton(QPushButton *button, const QString &text, const QString &subject, bool enabled) {
    // A button on order 1042 is named by its visible text followed by ", ORDER #1042".
    ButtonText::set(button, text, text + QStringLiteral(", ") + subject);
    button->setEnabled(enabled);
}

} // namespace

VoiceOrderCard::VoiceOrderCard(QWidget *parent)
    : QFrame(parent)
    , m_number(TextLabel::make("voiceOrderNumber", "eyebrow", this))
    , m_package(TextLabel::make("voiceOrderPackage", "cardTitle", this))
    , m_status(TextLabel::make("voiceOrderStatus", "statusBadge", this))
    , m_join(new QPushButton(this))
    , m_browser(new QPushButton(this)) {
    setObjectName(QStringLiteral("voiceOrderCard"));
    setProperty("role", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    // The badge stays on one line; the column with number and package takes the spare width.
    m_status->setWordWrap(false);
    m_join->setObjectName(QStringLiteral("voiceOrderJoin"));
    m_join->setProperty("variant", QStringLiteral("primary"));
    m_browser->setObjectName(QStringLiteral("voiceOrderBrowser"));

    auto *head = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(m_number);
    texts->addWidget(m_package);
    head->addLayout(texts, 1);
    head->addWidget(m_status, 0, Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_join);
    buttons->addWidget(m_browser);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addLayout(head);
    layout->addLayout(buttons);

    // The id is read at the click, not bound here, so the buttons follow whichever order was
    // rendered last.
    connect(m_join, &QPushButton::clicked, this, [this] { Q_EMIT joinRequested(m_orderId); });
    connect(m_browser, &QPushButton::clicked, this, [this] { Q_EMIT browserRequested(m_orderId); });
}

void VoiceOrderCard::render(const ClientOrder &order, bool desktopReady,
                            const std::optional<QString> &joiningKey, const Translator &translator) {
    m_orderId = order.id;
    const QString number = QStringLiteral("ORDER #") + order.wooOrderId;
    TextLabel::setText(m_number, number);
    TextLabel::setText(m_package, order.packageName);
    TextLabel::setText(m_status, OrderRules::orderStatusText(order, translator));
    // Lower-casing makes the class the same however the code is cased: "PAID" and "Paid" both give
    // "status-paid".
    const QString statusClass = QStringLiteral("status-") + order.statusCode().toLower();
    Theme::setStyleProperty(m_status, "statusClass", statusClass);

    // Unlike the order detail, the card says why it cannot join yet.
    const char *joinKey = !desktopReady                                   ? "voice.transportPending"
                          : OrderVoiceJoin::joining(order.id, joiningKey) ? "voice.joining"
                                                                          : "voice.joinDesktop";
    // The text and the enabled state are decided apart: a desktop that is not ready wins over a
    // pending join for the text, while canJoin alone settles whether the button can be pressed.
    setButton(m_join, translator.translate(QString::fromLatin1(joinKey)), number,
              OrderVoiceJoin::canJoin(order, desktopReady, joiningKey));
    // The browser way depends neither on the desktop nor on a pending join, so it stays enabled.
    setButton(m_browser, translator.translate(QStringLiteral("voice.joinBrowserFallback")), number, true);
}

} // namespace quolm::ui
