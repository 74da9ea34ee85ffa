/*
 * Replaces the rows of a list model with a fresh list while sending views as few signals as it
 * can. applyOrders compares the two id sequences and picks one of three ways: update in place,
 * insert the new ids, or reset. Orders are matched by id and position, and then compared by value
 * to find the changed ones.
 */
#include "ui/orders/OrderRowsModel.h"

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
    // Counts the ids of part found so far. For part A, C and whole N, A, C it ends at 2 and
    // matches; with whole C, A it stops at 1.
    qsizetype at = 0;
    for (const QString &id : whole) {
        if (at < part.size() && part.at(at) == id)
            ++at;
    }
    return at == part.size();
}

} // namespace

OrderRowsModel::OrderRowsModel(QObject *parent)
    : QAbstractListModel(parent) {}

int OrderRowsModel::rowCount(const QModelIndex &parent) const {
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

void OrderRowsModel::emitAllChanged(const QList<int> &roles) {
    // An empty list has no first or last index to report.
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1), roles);
}

void OrderRowsModel::applyOrders(QList<ClientOrder> next) {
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
    // A removed or moved order fails this test and leads to the reset below.
    if (isSubsequence(before, after)) {
        // New orders: inserted one by one, the rest changed in place.
        for (qsizetype row = 0; row < after.size(); ++row) {
            // Rows before this one already match the new list, so one index serves both. Going
            // from A, C to N, A, C, row 0 inserts N, and rows 1 and 2 then find A and C, shifted
            // down.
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

} // namespace quolm::ui
