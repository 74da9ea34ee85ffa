#include "ui/chat/MessagesView.h"

#include "ui/chat/ConversationListModel.h"
#include "ui/chat/ConversationListView.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/Card.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

namespace quolm::ui {
namespace {

// One count of the overview: the channel's name, the number, what it counts.
Card *countCard(const char *name, QLabel *&title, QLabel *&count, QLabel *&caption, QWidget *parent) {
    auto *card = new Card(name, parent);
    const QString prefix = QString::fromLatin1(name);
    title = TextLabel::make(prefix + QStringLiteral("Title"), "cardTitle", card);
    count = TextLabel::make(prefix + QStringLiteral("Count"), "count", card);
    caption = TextLabel::make(prefix + QStringLiteral("Caption"), "muted", card);
    card->body()->addWidget(title);
    card->body()->addWidget(count);
    card->body()->addWidget(caption);
    return card;
}

} // namespace

MessagesView::MessagesView(const OrderStore &store, const CurrentLanguage &language, const Clock &clock,
                           QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_language(language)
    , m_model(new ConversationListModel(store, language, clock, this)) {
    Theme::addSignedInSheets();
    setObjectName(QStringLiteral("messagesView"));

    m_head = new HeadingBlock(this);
    m_head->setObjectName(QStringLiteral("messagesHead"));
    m_unreadTotal = m_head->addChip("messagesUnreadTotal");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_head);
    layout->addWidget(buildOverview());
    layout->addWidget(buildPresales());
    layout->addWidget(buildConversations(), 1);

    // The model follows the store first (it connected first), so the view
    // sees the rows of the new list.
    connect(&m_store, &OrderStore::changed, this, &MessagesView::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, &MessagesView::retranslate);
    connect(m_list, &ConversationListView::openConversationRequested, this,
            &MessagesView::openConversationRequested);
    connect(m_list, &ConversationListView::currentActionChanged, this, &MessagesView::updateActionStatus);
    connect(m_presalesOpen, &QPushButton::clicked, this, &MessagesView::presalesRequested);
    retranslate();
}

QWidget *MessagesView::buildOverview() {
    auto *overview = new QWidget(this);
    overview->setObjectName(QStringLiteral("messagesOverview"));
    auto *row = new QHBoxLayout(overview);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(countCard("messagesTeam", m_teamTitle, m_teamCount, m_teamCaption, overview), 1);
    row->addWidget(countCard("messagesSupport", m_supportTitle, m_supportCount, m_supportCaption, overview),
                   1);
    return overview;
}

QWidget *MessagesView::buildPresales() {
    auto *card = new Card("messagesPresales", this);
    m_presalesTitle = TextLabel::make("messagesPresalesTitle", "cardTitle", card);
    m_presalesDescription = TextLabel::make("messagesPresalesDescription", "muted", card);
    m_presalesOpen = new QPushButton(card);
    m_presalesOpen->setObjectName(QStringLiteral("messagesPresalesOpen"));
    m_presalesOpen->setProperty("variant", QStringLiteral("primary"));
    m_presalesBadge = new Badge(m_presalesOpen);
    m_presalesBadge->setObjectName(QStringLiteral("messagesPresalesBadge"));
    // The badge rides on the button, after its text.
    auto *inButton = new QHBoxLayout(m_presalesOpen);
    inButton->setContentsMargins(0, 0, 8, 0);
    inButton->addStretch();
    inButton->addWidget(m_presalesBadge, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(m_presalesTitle);
    texts->addWidget(m_presalesDescription);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(m_presalesOpen, 0, Qt::AlignVCenter);
    card->body()->addLayout(row);
    return card;
}

QWidget *MessagesView::buildConversations() {
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("messagesBody"));
    m_body = new QBoxLayout(QBoxLayout::TopToBottom, body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);

    auto *column = new QWidget(body);
    column->setObjectName(QStringLiteral("messagesListColumn"));
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(8);
    auto *loading = new Card("messagesLoading", column);
    m_loadingText = TextLabel::make("messagesLoadingText", "status", loading);
    loading->body()->addWidget(m_loadingText);
    m_loading = loading;
    m_empty = TextLabel::make("messagesEmpty", "muted", column);
    m_list = new ConversationListView(*m_model, column);
    m_list->setObjectName(QStringLiteral("messagesList"));
    // Room for a few cards even when the window scrolls the whole view.
    m_list->setMinimumHeight(480);
    m_actionStatus = TextLabel::make("messagesActionStatus", "status", column);
    LiveRegion::mark(m_actionStatus, LiveRegion::Kind::Status);
    columnLayout->addWidget(m_loading);
    columnLayout->addWidget(m_empty);
    columnLayout->addWidget(m_list, 1);
    columnLayout->addWidget(m_actionStatus);

    m_pane = new QStackedWidget(body);
    m_pane->setObjectName(QStringLiteral("messagesPane"));
    auto *promptCard = new Card("messagesPrompt", m_pane);
    m_prompt = TextLabel::make("messagesChoose", "muted", promptCard);
    m_prompt->setAlignment(Qt::AlignCenter);
    promptCard->body()->addStretch();
    promptCard->body()->addWidget(m_prompt);
    promptCard->body()->addStretch();
    m_pane->addWidget(promptCard);

    m_body->addWidget(column, 1);
    m_body->addWidget(m_pane, 1);
    return body;
}

void MessagesView::setUnread(const UnreadSummary &unread) {
    m_unread = unread;
    m_model->setUnread(unread);
    updateCounts();
}

void MessagesView::setSummaries(const QHash<QString, ConversationSummary> &summaries) {
    m_model->setSummaries(summaries);
}

void MessagesView::setPresalesUnread(int count) {
    m_presalesUnread = qMax(0, count);
    updateCounts();
}

void MessagesView::setConversationPanel(QWidget *panel) {
    if (panel == m_panel)
        return;
    if (m_panel) {
        m_pane->removeWidget(m_panel);
        m_panel->deleteLater();
    }
    m_panel = panel;
    if (m_panel)
        m_pane->addWidget(m_panel);
    refresh();
}

bool MessagesView::isWide() const {
    return m_body->direction() == QBoxLayout::LeftToRight;
}

void MessagesView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Larger text needs more room before the cards and the conversation fit
    // side by side.
    const double scale = Theme::rootTextSize() / Theme::defaultRootTextSize;
    const auto direction =
        event->size().width() >= wideWidth * scale ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_body->direction() != direction)
        m_body->setDirection(direction);
}

void MessagesView::retranslate() {
    const auto tr = [this](const char *key) { return m_language.translate(QString::fromLatin1(key)); };
    m_head->setTitle(tr("messages.title"));
    m_head->setDescription(tr("messages.desc"));
    m_teamTitle->setText(tr("messages.team"));
    m_teamCaption->setText(tr("messages.teamUnread"));
    m_supportTitle->setText(tr("messages.support"));
    m_supportCaption->setText(tr("messages.supportUnread"));
    m_presalesTitle->setText(tr("presales.messages"));
    m_presalesDescription->setText(tr("presales.description"));
    m_presalesOpen->setText(ButtonText::literal(tr("messages.open")));
    m_loadingText->setText(tr("orders.refreshing"));
    m_empty->setText(tr("messages.noOrders"));
    m_prompt->setText(tr("chat.chooseConversation"));
    m_list->setAccessibleName(tr("messages.title"));
    updateCounts();
    refresh();
    updateActionStatus();
}

void MessagesView::updateCounts() {
    const auto unread = [this](int count) {
        return m_language.translate(QStringLiteral("messages.unreadTotal"),
                                    {{QStringLiteral("count"), count}});
    };
    // Sums of server counts: kept inside an int whatever they hold.
    const auto plus = [](int a, int b) {
        return int(qMin<qint64>(qint64(a) + b, std::numeric_limits<int>::max()));
    };
    m_unreadTotal->setText(unread(plus(m_unread.totalUnread, m_presalesUnread)));
    m_teamCount->setText(QString::number(m_unread.teamUnread));
    m_teamCount->setAccessibleName(m_teamTitle->text() + QStringLiteral(": ") + m_teamCount->text());
    const int support = plus(m_unread.supportUnread, m_presalesUnread);
    m_supportCount->setText(QString::number(support));
    m_supportCount->setAccessibleName(m_supportTitle->text() + QStringLiteral(": ") + m_supportCount->text());
    m_presalesBadge->setCount(m_presalesUnread);
    QString name = m_presalesTitle->text() + QStringLiteral(": ") +
                   m_language.translate(QStringLiteral("messages.open"));
    if (m_presalesUnread > 0)
        name += QStringLiteral(", ") + unread(m_presalesUnread);
    m_presalesOpen->setAccessibleName(name);
}

void MessagesView::refresh() {
    const bool waiting = m_store.loading() && m_store.orders().isEmpty();
    const bool none = !waiting && m_model->rowCount() == 0;
    m_loading->setVisible(waiting);
    m_empty->setVisible(none);
    m_list->setVisible(!waiting && !none);
    followSelection();
    const bool showPanel = m_panel && m_store.selectedOrder().has_value();
    m_pane->setCurrentIndex(showPanel ? m_pane->indexOf(m_panel) : 0);
    updateActionStatus();
}

void MessagesView::followSelection() {
    // Only a change of the selection moves the current card: refreshes leave
    // it where the customer put it.
    const std::optional<QString> &selected = m_store.selectedOrderId();
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (!selected)
        return;
    const int row = m_model->rowOf(*selected);
    if (row < 0 || m_list->currentIndex().row() == row)
        return;
    m_list->setCurrentIndex(m_model->index(row));
    m_list->scrollTo(m_model->index(row));
}

void MessagesView::updateActionStatus() {
    const QString text = m_list->isVisibleTo(this) ? m_list->currentActionText() : QString();
    if (m_actionStatus->text() != text)
        m_actionStatus->setText(text);
    m_actionStatus->setVisible(!text.isEmpty());
}

} // namespace quolm::ui
