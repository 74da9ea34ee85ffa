/*
 * Builds the support page from a heading, a tab strip and a stack of two pages, and keeps one chat
 * object for the current account key. Saver, file chooser, offline and window state are stored
 * here as well as passed on, because startChat replaces the chat and has to give the new one the
 * same settings. Unread counts travel from the chat through setPresalesUnread to the badge, the
 * tab text and presalesUnreadChanged. The chat counts as active only while the view is shown and
 * its tab is current.
 */
#include "ui/support/SupportView.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/support/AttachmentSaver.h"
#include "ui/support/PresalesChat.h"
#include "ui/support/SupportOrdersTab.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/TabStrip.h"
#include "ui/widgets/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quolm::ui {

// Members are initialised in header order: m_pages has to exist before m_presalesPage, and that
// page before the layout set on it.
SupportView::SupportView(SupportClient &client, DraftStore &drafts, DeviceSettings &settings,
                         CurrentLanguage &language, SupportOrdersTab *orders, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_drafts(drafts)
    , m_settings(settings)
    , m_language(language)
    , m_saver(AttachmentList::savingInto(AttachmentSaver::defaultFolder()))
    , m_head(new HeadingBlock(this))
    , m_tabs(new TabStrip(this))
    , m_pages(new QStackedWidget(this))
    , m_presalesPage(new QWidget(m_pages))
    , m_presalesLayout(new QVBoxLayout(m_presalesPage))
    , m_orders(orders) {
    Theme::addSignedInSheets();
    setObjectName(QStringLiteral("supportView"));
    m_head->setObjectName(QStringLiteral("supportHead"));
    m_private = m_head->addChip("supportPrivate");
    m_tabs->setObjectName(QStringLiteral("supportTabs"));
    m_tabs->addTab(presalesTab, QString());
    m_tabs->addTab(ordersTab, QString());
    // Set before the signal is connected, so selectTab does not run yet; the stack shows its first
    // added page, which is the pre-sales one.
    m_tabs->setCurrent(presalesTab);

    // The unread count rides on the pre-sales tab, after its text.
    TabButton *presalesButton = m_tabs->button(presalesTab);
    m_badge = new Badge(presalesButton);
    m_badge->setObjectName(QStringLiteral("supportPresalesBadge"));
    auto *inButton = new QHBoxLayout(presalesButton);
    inButton->setContentsMargins(0, 0, 8, 0);
    inButton->addStretch();
    inButton->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_presalesLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_presalesPage);
    // The caller builds this tab, but from here on it is a child of the stack and is deleted with
    // it.
    m_orders->setParent(m_pages);
    m_pages->addWidget(m_orders);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_head);
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);
    layout->addWidget(m_pages, 1);

    connect(m_tabs, &TabStrip::currentChanged, this, &SupportView::selectTab);
    connect(&m_language, &CurrentLanguage::changed, this, &SupportView::retranslate);
    // Needed for the first texts: setPresalesUnread(0) in startChat returns early while the count
    // is still 0.
    retranslate();
    startChat();
}

SupportView::~SupportView() = default;

void SupportView::setAccountKey(const QString &accountKey) {
    if (accountKey == m_accountKey)
        return;
    m_accountKey = accountKey;
    startChat();
}

void SupportView::startChat() {
    // Nothing of the previous account's chat survives: not its messages, its
    // pending files, nor a late answer.
    delete m_chat.data();
    // The deleted chat can no longer report, so its count is cleared here; m_chat is already null
    // when listeners hear of it.
    setPresalesUnread(0);
    auto *chat = new PresalesChat(m_client, m_drafts, m_settings, m_language, m_accountKey, m_presalesPage);
    m_chat = chat;
    chat->setSaver(m_saver);
    if (m_chooser)
        chat->setFileChooser(m_chooser);
    chat->setOffline(m_offline);
    chat->setWindowActive(m_windowActive);
    m_presalesLayout->addWidget(chat);
    connect(chat, &PresalesChat::unreadChanged, this, &SupportView::setPresalesUnread);
    // Runs after the connect, so an unread change caused by becoming active reaches the badge.
    updateActive();
}

void SupportView::showPresalesTab() {
    m_tabs->setCurrent(presalesTab);
    // Switches the page even if the strip reports no change because the tab was already current.
    selectTab(presalesTab);
}

PresalesChat *SupportView::presales() const {
    return m_chat;
}

QString SupportView::currentTab() const {
    return m_tabs->current();
}

void SupportView::selectTab(const QString &key) {
    // A key other than ordersTab falls back to the pre-sales page.
    m_pages->setCurrentWidget(key == ordersTab ? static_cast<QWidget *>(m_orders) : m_presalesPage);
    updateActive();
}

void SupportView::setShown(bool shown) {
    m_shown = shown;
    updateActive();
}

void SupportView::setWindowActive(bool active) {
    m_windowActive = active;
    if (m_chat)
        m_chat->setWindowActive(active);
}

void SupportView::setOffline(bool offline) {
    // Kept for the next chat too: going offline and then changing account gives a new chat that
    // starts offline.
    m_offline = offline;
    if (m_chat)
        m_chat->setOffline(offline);
}

void SupportView::liveEvent(const QJsonObject &event) {
    if (m_chat)
        m_chat->liveEvent(event);
}

void SupportView::setSaver(AttachmentList::Saver saver) {
    m_saver = std::move(saver);
    if (m_chat)
        m_chat->setSaver(m_saver);
}

void SupportView::setFileChooser(AttachmentPicker::FileChooser chooser) {
    m_chooser = std::move(chooser);
    if (m_chat)
        m_chat->setFileChooser(m_chooser);
}

void SupportView::updateActive() {
    if (m_chat)
        m_chat->setActive(m_shown && m_tabs->current() == presalesTab);
}

void SupportView::setPresalesUnread(int count) {
    if (count == m_unread)
        return;
    // Count and badge are updated before retranslate, which reads m_unread for the text and the
    // badge's size hint for the tab width.
    m_unread = count;
    m_badge->setCount(count);
    retranslate();
    Q_EMIT presalesUnreadChanged(count);
}

void SupportView::retranslate() {
    m_head->setEyebrow(QStringLiteral("Quolm ") + m_language.translate(QStringLiteral("nav.support")));
    m_head->setTitle(m_language.translate(QStringLiteral("support.title")));
    m_head->setDescription(m_language.translate(QStringLiteral("presales.centerDescription")));
    m_private->setText(m_language.translate(QStringLiteral("support.private")));
    m_tabs->setAccessibleName(m_language.translate(QStringLiteral("support.title")));
    m_tabs->setTabText(presalesTab, m_language.translate(QStringLiteral("presales.tab")));
    m_tabs->setTabText(ordersTab, m_language.translate(QStringLiteral("presales.ordersTab")));
    TabButton *presalesButton = m_tabs->button(presalesTab);
    const QString badge = Badge::textFor(m_unread);
    // The pill sits inside the tab: the tab makes room for it, and the count
    // is part of the tab's name.
    presalesButton->setMinimumWidth(0);
    if (!badge.isEmpty()) {
        // With a text hint of 90 and a badge of 18 the minimum becomes 90 + 18 + 8 = 116. An empty
        // badge text leaves it at 0, so the tab can shrink back.
        presalesButton->setMinimumWidth(presalesButton->sizeHint().width() + m_badge->sizeHint().width() + 8);
        presalesButton->setAccessibleName(presalesButton->tabText() + QStringLiteral(", ") + badge);
    }
}

} // namespace quolm::ui
