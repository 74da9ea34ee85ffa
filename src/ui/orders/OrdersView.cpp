/*
 * Shows the orders list and the selected order's detail as two pages of one stack, below a
 * heading, filter tabs and a search field. User input never changes the page directly: it goes
 * into the store or the view state, and their signals lead back to update, which reads everything
 * afresh. Texts that depend only on the language are set in retranslate, those that depend on
 * loading in update.
 */
#include "ui/orders/OrdersView.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderCardDelegate.h"
#include "ui/orders/OrderDetailView.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/TabStrip.h"
#include "ui/widgets/TextLabel.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quolm::ui {

// Members are built in the order the header declares them, and some are parents of later ones:
// m_pages must precede m_listPage and m_detail, and m_listPage the labels and the list.
OrdersView::OrdersView(OrderStore &store, OrdersViewState &state, const CurrentLanguage &language,
                       QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_state(state)
    , m_language(language)
    , m_heading(new HeadingBlock(this))
    , m_refresh(new QPushButton(this))
    , m_filters(new TabStrip(this))
    , m_search(new QLineEdit(this))
    , m_pages(new QStackedWidget(this))
    , m_listPage(new QWidget(m_pages))
    , m_loading(TextLabel::make("ordersLoading", "status", m_listPage))
    , m_list(new QListView(m_listPage))
    , m_empty(TextLabel::make("ordersEmpty", "muted", m_listPage))
    , m_model(new OrderListModel(store, state, language, this))
    , m_detail(new OrderDetailView(language, state, m_pages)) {
    setObjectName(QStringLiteral("ordersView"));
    m_refresh->setObjectName(QStringLiteral("ordersRefresh"));
    m_heading->addAction(m_refresh);
    m_filters->setObjectName(QStringLiteral("ordersFilter"));
    // The tabs are known by these ids, which are also the filter values; their texts stay empty
    // until retranslate.
    m_filters->addTab(QStringLiteral("all"), QString());
    m_filters->addTab(QStringLiteral("active"), QString());
    m_filters->addTab(QStringLiteral("completed"), QString());
    m_search->setObjectName(QStringLiteral("ordersSearch"));
    m_search->setClearButtonEnabled(true);
    // Brings back the search kept in the state, which outlives this widget.
    m_search->setText(state.search());

    m_list->setObjectName(QStringLiteral("ordersList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OrderCardDelegate(m_list));
    // The list measures one item and uses its size for all, so the delegate must give every card
    // the same size.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The selected order lives in the store, so the list keeps no selection of its own.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setAttribute(Qt::WA_Hover);

    auto *listLayout = new QVBoxLayout(m_listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_loading);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_empty);
    // Takes up the free height when the list is hidden, which keeps the loading or empty text at
    // the top.
    listLayout->addStretch();
    m_pages->addWidget(m_listPage);
    m_pages->addWidget(m_detail);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_heading);
    layout->addWidget(m_filters);
    layout->addWidget(m_search);
    layout->addWidget(m_pages, 1);

    connect(m_refresh, &QPushButton::clicked, this, &OrdersView::refreshRequested);
    connect(m_filters, &TabStrip::currentChanged, &m_state, &OrdersViewState::setFilter);
    // textEdited fires for the user's edits but not for setText, so the write-back in update does
    // not return here.
    connect(m_search, &QLineEdit::textEdited, &m_state, &OrdersViewState::setSearch);
    const auto select = [this](const QModelIndex &index) {
        if (index.isValid())
            m_store.selectOrder(m_model->orderAt(index.row()).id);
    };
    // A click and an activation, such as Enter, both open the order. Where the platform activates
    // on a click, both may run; the second only selects the same id again.
    connect(m_list, &QListView::clicked, this, select);
    connect(m_list, &QListView::activated, this, select);
    connect(m_detail, &OrderDetailView::backRequested, this, [this] { m_store.selectOrder({}); });
    connect(&m_store, &OrderStore::changed, this, &OrdersView::update);
    connect(&m_state, &OrdersViewState::listChanged, this, &OrdersView::update);
    // update depends on the model's row count, so it must also run once the model has changed its
    // rows, whichever of the two heard the store first.
    connect(m_model, &QAbstractItemModel::modelReset, this, &OrdersView::update);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &OrdersView::update);
    connect(&m_language, &CurrentLanguage::changed, this, [this] {
        // Both are needed: the refresh button's text is set only in update.
        retranslate();
        update();
    });
    retranslate();
    update();
}

void OrdersView::setUnreadCounter(std::function<int(const QString &)> counter) {
    m_model->setUnreadCounter(std::move(counter));
}

void OrdersView::retranslate() {
    // This local tr looks keys up in the app's dictionary and hides QObject::tr.
    const auto tr = [this](const char *key) { return m_language.translate(QString::fromLatin1(key)); };
    m_heading->setTitle(tr("orders.title"));
    m_heading->setDescription(tr("orders.desc"));
    m_filters->setTabText(QStringLiteral("all"), tr("orders.filterAll"));
    m_filters->setTabText(QStringLiteral("active"), tr("orders.filterActive"));
    m_filters->setTabText(QStringLiteral("completed"), tr("orders.filterCompleted"));
    m_filters->setAccessibleName(tr("orders.title"));
    m_search->setPlaceholderText(tr("orders.search"));
    m_search->setAccessibleName(tr("orders.search"));
    m_list->setAccessibleName(tr("orders.title"));
    m_loading->setText(tr("orders.refreshing"));
    m_empty->setText(tr("orders.empty"));
}

// Hides QWidget::update, so a plain update() in this class sets the widgets' state instead of
// scheduling a repaint.
void OrdersView::update() {
    const auto tr = [this](const char *key) { return m_language.translate(QString::fromLatin1(key)); };
    const bool loading = m_store.loading();
    m_refresh->setText(loading ? tr("orders.refreshing") : tr("orders.refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    m_refresh->setEnabled(!loading);
    m_filters->setCurrent(m_state.filter());
    // Setting the text moves the cursor to the end, so it is skipped while the field already
    // agrees, as it does when the user is typing.
    if (m_search->text() != m_state.search())
        m_search->setText(m_state.search());

    // A selected id that is not in the list gives none here, and the list page stays.
    if (const std::optional<ClientOrder> selected = m_store.selectedOrder()) {
        m_detail->render(*selected);
        m_pages->setCurrentWidget(m_detail);
        m_filters->setVisible(false);
        m_search->setVisible(false);
        return;
    }
    m_pages->setCurrentWidget(m_listPage);
    m_filters->setVisible(true);
    m_search->setVisible(true);
    // With 3 orders held, a reload leaves the list on screen; with 0, only the loading text shows.
    // The empty text goes by the model's rows instead, so it can also appear while the store holds
    // orders.
    const bool waiting = loading && m_store.orders().isEmpty();
    m_loading->setVisible(waiting);
    m_list->setVisible(!waiting && m_model->rowCount() > 0);
    m_empty->setVisible(!loading && m_model->rowCount() == 0);
}

} // namespace quolm::ui
