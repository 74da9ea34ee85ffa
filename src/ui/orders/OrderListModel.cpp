#include "ui/orders/OrderListModel.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderSearch.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersViewState.h"
#include "ui/widgets/Badge.h"

#include <QDateTime>

namespace quolm::ui {
namespace {

QStringList idsOf(const QList<ClientOrder> &orders) {
    QStringList ids;
    ids.reserve(orders.size());
    for (const ClientOrder &order : orders)
        ids.append(order.id);
    return ids;
}

// Whether every entry of part appears in whole, in the same order.
bool isSubsequence(const QStringList &part, const QStringList &whole) {
    qsizetype at = 0;
    for (const QString &id : whole) {
        if (at < part.size() && part.at(at) == id)
            ++at;
    }
    return at == part.size();
}

} // namespace

OrderListModel::OrderListModel(OrderStore &store, OrdersViewState &state, const CurrentLanguage &language,
                               QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_state(state)
    , m_language(language)
    , m_format(language.code())
    , m_shown(shownOrders()) {
    connect(&m_store, &OrderStore::changed, this, &OrderListModel::refresh);
    connect(&m_state, &OrdersViewState::listChanged, this, &OrderListModel::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_format = LocaleFormat(code);
        // The search also matches the status label, which is in the new
        // language now.
        refresh();
        if (!m_shown.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1));
    });
}

void OrderListModel::setUnreadCounter(std::function<int(const QString &)> counter) {
    m_unread = std::move(counter);
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {UnreadRole, UnreadTextRole});
}

int OrderListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_shown.size())
        return {};
    const ClientOrder &order = m_shown.at(index.row());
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

QList<ClientOrder> OrderListModel::shownOrders() const {
    QList<ClientOrder> shown;
    for (const ClientOrder &order : m_store.orders()) {
        if (OrderSearch::matches(order, m_state.filter(), m_state.search(), m_language.translator()))
            shown.append(order);
    }
    return shown;
}

void OrderListModel::refresh() {
    QList<ClientOrder> next = shownOrders();
    const QStringList before = idsOf(m_shown);
    const QStringList after = idsOf(next);
    if (before == after) {
        for (qsizetype row = 0; row < next.size(); ++row) {
            if (!(m_shown.at(row) == next.at(row))) {
                m_shown[row] = next.at(row);
                Q_EMIT dataChanged(index(int(row)), index(int(row)));
            }
        }
        return;
    }
    if (isSubsequence(before, after)) {
        // New orders (a live event puts one first): inserted one by one, the
        // rest changed in place.
        for (qsizetype row = 0; row < after.size(); ++row) {
            if (row < m_shown.size() && m_shown.at(row).id == after.at(row)) {
                if (!(m_shown.at(row) == next.at(row))) {
                    m_shown[row] = next.at(row);
                    Q_EMIT dataChanged(index(int(row)), index(int(row)));
                }
                continue;
            }
            beginInsertRows({}, int(row), int(row));
            m_shown.insert(row, next.at(row));
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_shown = std::move(next);
    endResetModel();
}

QString OrderListModel::accessibleText(const ClientOrder &order) const {
    QStringList parts{QStringLiteral("ORDER #") + order.wooOrderId, order.packageName,
                      OrderRules::orderStatusText(order, m_language.translator()),
                      m_format.date(QDateTime::fromString(order.createdAt, Qt::ISODateWithMs)),
                      assignee(order)};
    const int unread = unreadFor(order.id);
    if (unread > 0)
        parts.append(Badge::textFor(unread));
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

QString OrderListModel::assignee(const ClientOrder &order) const {
    return order.team.isEmpty() ? m_language.translate(QStringLiteral("home.awaitingAssignment"))
                                : order.team.first().displayName;
}

int OrderListModel::unreadFor(const QString &orderId) const {
    return m_unread ? m_unread(orderId) : 0;
}

} // namespace quolm::ui
