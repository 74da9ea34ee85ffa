/*
 * Turns the store's orders into list rows and answers the view's questions about them. A store
 * change recomputes the rows without duplicates and hands them to the base class, while a language
 * change swaps the date format and announces the rows as changed. Texts and unread counts are
 * worked out on each data() call rather than kept, so whoever owns the counts must call
 * refreshUnread() when they move.
 */
#include "ui/support/SupportOrderListModel.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"
#include "ui/widgets/Badge.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

namespace quolm::ui {
SupportOrderListModel::SupportOrderListModel(const OrderStore &store, const CurrentLanguage &language,
                                             QObject *parent)
    : OrderRowsModel(parent)
    , m_store(store)
    , m_language(language)
    , m_format(language.code()) {
    // Assigned directly instead of through refresh(): no view can be attached during construction,
    // so there is nobody to notify.
    m_rows = computeRows();
    connect(&m_store, &OrderStore::changed, this, &SupportOrderListModel::refresh);
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        // The format is bound to one language code. Without a new one the dates would stay in the
        // old language beside newly translated statuses.
        m_format = LocaleFormat(code);
        emitAllChanged();
    });
}

void SupportOrderListModel::setUnreadCounter(std::function<int(const QString &)> counter) {
    m_unread = std::move(counter);
    refreshUnread();
}

void SupportOrderListModel::refreshUnread() {
    // Limited to the roles that depend on the count; the accessible text is among them because it
    // speaks the unread total.
    emitAllChanged({UnreadRole, BadgeRole, Qt::AccessibleTextRole});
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
    // Shares the package name so that the view's type-ahead search, which matches the display
    // role, finds a card by its package.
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

// Takes a bare row number, so the -1 of an invalid index simply gives false.
bool SupportOrderListModel::canContact(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows.at(row).supportAvailable;
}

QList<ClientOrder> SupportOrderListModel::computeRows() const {
    // Rows are known by their order id: a second copy of an order would have
    // no row of its own to go to.
    QList<ClientOrder> rows;
    // The first copy wins and the store's order is kept: ids A, B, A give the rows A, B.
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
    applyOrders(computeRows());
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
    // Joins what the card shows into one sentence for screen readers. The unread part is added
    // only above zero, and empty parts are removed before joining, so an order without a package
    // name leaves no doubled comma.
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
    // Calling an empty std::function would throw, so a missing counter reads as 0. Negative counts
    // are raised to 0 before the badge or the spoken text sees them.
    return m_unread ? qMax(0, m_unread(orderId)) : 0;
}

} // namespace quolm::ui
