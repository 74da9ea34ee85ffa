#include "ui/support/SupportOrderListModel.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"
#include "ui/widgets/Badge.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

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

SupportOrderListModel::SupportOrderListModel(const OrderStore &store, const CurrentLanguage &language,
                                             QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
    , m_language(language)
    , m_format(language.code())
    , m_rows(computeRows()) {
    connect(&m_store, &OrderStore::changed, this, &SupportOrderListModel::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_format = LocaleFormat(code);
        emitAllChanged();
    });
}

void SupportOrderListModel::setUnreadCounter(std::function<int(const QString &)> counter) {
    m_unread = std::move(counter);
    refreshUnread();
}

void SupportOrderListModel::refreshUnread() {
    emitAllChanged({UnreadRole, BadgeRole, Qt::AccessibleTextRole});
}

int SupportOrderListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SupportOrderListModel::data(const QModelIndex &index, int role) const {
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
    case StatusLineRole:
        return statusLine(order);
    case StatusClassRole:
        return QStringLiteral("status-") + order.statusCode().toLower();
    case UnreadRole:
        return unreadFor(order.id);
    case BadgeRole:
        return Badge::textFor(unreadFor(order.id));
    case ButtonTextRole:
        return buttonText(order);
    case ButtonEnabledRole:
        return order.supportAvailable;
    case Qt::AccessibleTextRole:
        return accessibleText(order);
    default:
        return {};
    }
}

QHash<int, QByteArray> SupportOrderListModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(OrderIdRole, "orderId");
    names.insert(StatusClassRole, "statusClass");
    names.insert(BadgeRole, "badge");
    return names;
}

bool SupportOrderListModel::canContact(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row).supportAvailable;
}

QList<ClientOrder> SupportOrderListModel::computeRows() const {
    // Rows are known by their order id: a second copy of an order would have
    // no row of its own to go to.
    QList<ClientOrder> rows;
    QSet<QString> seen;
    for (const ClientOrder &order : m_store.orders()) {
        if (seen.contains(order.id))
            continue;
        seen.insert(order.id);
        rows.append(order);
    }
    return rows;
}

void SupportOrderListModel::refresh() {
    QList<ClientOrder> next = computeRows();
    const QStringList before = idsOf(m_rows);
    const QStringList after = idsOf(next);
    if (before == after) {
        for (qsizetype row = 0; row < next.size(); ++row) {
            if (!(m_rows.at(row) == next.at(row))) {
                m_rows[row] = next.at(row);
                Q_EMIT dataChanged(index(int(row)), index(int(row)));
            }
        }
        return;
    }
    if (!before.isEmpty() && isSubsequence(before, after)) {
        // New orders (a live event puts one first): inserted one by one, the
        // rest changed in place.
        for (qsizetype row = 0; row < after.size(); ++row) {
            if (row < m_rows.size() && m_rows.at(row).id == after.at(row)) {
                if (!(m_rows.at(row) == next.at(row))) {
                    m_rows[row] = next.at(row);
                    Q_EMIT dataChanged(index(int(row)), index(int(row)));
                }
                continue;
            }
            beginInsertRows({}, int(row), int(row));
            m_rows.insert(row, next.at(row));
            endInsertRows();
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(next);
    endResetModel();
}

QString SupportOrderListModel::statusLine(const ClientOrder &order) const {
    const QString status = OrderRules::orderStatusText(order, m_language.translator());
    const QString created = m_format.date(QDateTime::fromString(order.createdAt, Qt::ISODateWithMs));
    // An order without a readable creation date shows its status alone
    // rather than a dangling separator.
    return created.isEmpty() ? status : status + QStringLiteral(" · ") + created;
}

QString SupportOrderListModel::buttonText(const ClientOrder &order) const {
    return m_language.translate(order.supportAvailable ? QStringLiteral("support.contact")
                                                       : QStringLiteral("orders.unavailable"));
}

QString SupportOrderListModel::accessibleText(const ClientOrder &order) const {
    QStringList parts{QStringLiteral("ORDER #") + order.wooOrderId, order.packageName, statusLine(order)};
    const int unread = unreadFor(order.id);
    if (unread > 0)
        parts.append(m_language.translate(QStringLiteral("messages.unreadTotal"),
                                          {{QStringLiteral("count"), unread}}));
    parts.append(buttonText(order));
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

int SupportOrderListModel::unreadFor(const QString &orderId) const {
    return m_unread ? qMax(0, m_unread(orderId)) : 0;
}

void SupportOrderListModel::emitAllChanged(const QList<int> &roles) {
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

} // namespace quolm::ui
