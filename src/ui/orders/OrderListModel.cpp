/*
 * Feeds the order list with rows that pass the current filter and search, and turns each order
 * into display text on demand. Store and view state changes lead to refresh, which rebuilds the
 * shown orders and hands them to applyOrders to work out the smallest row update. Nothing derived
 * is cached per row: status text, dates and unread counts are worked out whenever a view asks data
 * for them, so a change of language or counter only needs the rows reported as changed.
 */
#include "ui/orders/OrderListModel.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderSearch.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/Badge.h"

#include <QDateTime>

namespace quolm::ui {
OrderListModel::OrderListModel(OrderStore &store, OrdersViewState &state, const CurrentLanguage &language,
                               QObject *parent)
    : OrderRowsModel(parent)
    , m_store(store)
    , m_state(state)
    , m_language(language)
    , m_format(language.code()) {
    // Filled directly rather than through refresh: during construction no view is attached that
    // would need row signals.
    m_rows = shownOrders();
    connect(&m_store, &OrderStore::changed, this, &OrderListModel::refresh);
    connect(&m_state, &OrdersViewState::listChanged, this, &OrderListModel::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_format = LocaleFormat(code);
        // The search also matches the status label, which is in the new
        // language now.
        refresh();
        // The refresh above reports only orders whose own data differ. Rows that stay the same
        // still show translated status, date and button texts, so they must be reported here or
        // they would keep the old language.
        emitAllChanged();
    });
}

// The counter is asked again on each read, so setting it changes no stored row; views are told to
// read the unread roles again.
void OrderListModel::setUnreadCounter(std::function<int(const QString &)> counter) {
    m_unread = std::move(counter);
    emitAllChanged({UnreadRole, UnreadTextRole});
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ClientOrder &order = m_rows.at(index.row());
    switch (role) {
    case OrderIdRole:
        return order.id;
    case OrderNumberRole:
        return QStringLiteral("ORDER #") + order.wooOrderId;
    case Qt::DisplayRole:
    case PackageRole:
        return order.packageName;
    case CreatedRole:
        return m_format.date(QDateTime::fromString(order.createdAt, Qt::ISODateWithMs));
    case StatusTextRole:
        return OrderRules::orderStatusText(order, m_language.translator());
    case StatusClassRole:
        // An order with the code "IN_PROGRESS" gives "status-in_progress".
        return QStringLiteral("status-") + order.statusCode().toLower();
    case AssigneeRole:
        return assignee(order);
    case DetailsTextRole:
        return m_language.translate(QStringLiteral("home.viewDetails"));
    case UnreadRole:
        return unreadFor(order.id);
    case UnreadTextRole:
        return Badge::textFor(unreadFor(order.id));
    case Qt::AccessibleTextRole:
        return accessibleText(order);
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(OrderIdRole, "orderId");
    names.insert(StatusClassRole, "statusClass");
    names.insert(UnreadTextRole, "unreadText");
    return names;
}

// Keeps the store's order of entries, which applyOrders relies on to tell an insertion from a
// rearranged list.
QList<ClientOrder> OrderListModel::shownOrders() const {
    QList<ClientOrder> shown;
    for (const ClientOrder &order : m_store.orders()) {
        if (OrderSearch::matches(order, m_state.filter(), m_state.search(), m_language.translator()))
            shown.append(order);
    }
    return shown;
}

void OrderListModel::refresh() {
    applyOrders(shownOrders());
}

QString OrderListModel::accessibleText(const ClientOrder &order) const {
    QStringList parts{QStringLiteral("ORDER #") + order.wooOrderId, order.packageName,
                      OrderRules::orderStatusText(order, m_language.translator()),
                      m_format.date(QDateTime::fromString(order.createdAt, Qt::ISODateWithMs)),
                      assignee(order)};
    // Zero adds no part at all, so a fully read order is announced without a count.
    const int unread = unreadFor(order.id);
    if (unread > 0)
        parts.append(Badge::textFor(unread));
    // Drops empty parts, such as a missing package name or a date that could not be formatted, so
    // the joined text has no ", , " in it.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString OrderListModel::assignee(const ClientOrder &order) const {
    return order.team.isEmpty() ? m_language.translate(QStringLiteral("home.awaitingAssignment"))
                                : order.team.first().displayName;
}

int OrderListModel::unreadFor(const QString &orderId) const {
    // Calling an empty std::function throws, so a model without a counter answers 0 here.
    return m_unread ? m_unread(orderId) : 0;
}

} // namespace quolm::ui
