#pragma once

#include "ui/i18n/LocaleFormat.h"
#include "ui/orders/ClientOrder.h"

#include "ui/orders/OrderRowsModel.h"
#include <QStringList>

#include <functional>

namespace quolm::ui {

class CurrentLanguage;
class OrderStore;
class OrdersViewState;

// The orders the list shows (filter and search applied), one row each. A
// changed order changes its row in place and a new one is inserted, so the
// list keeps its scroll position and selection through refreshes and live
// events; only a change of the whole set resets it.
class OrderListModel final : public OrderRowsModel {
    Q_OBJECT
public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        OrderNumberRole,
        PackageRole,
        CreatedRole,
        StatusTextRole,
        // "status-" and the lower-cased status code.
        StatusClassRole,
        // The first team member's name, or the awaiting-assignment text.
        AssigneeRole,
        DetailsTextRole,
        // Team and support messages not read yet.
        UnreadRole,
        // The unread count as a badge shows it: "99+" above 99, empty at 0.
        UnreadTextRole,
    };

    OrderListModel(OrderStore &store, OrdersViewState &state, const CurrentLanguage &language,
                   QObject *parent = nullptr);

    // Where the unread counts come from; none means none unread.
    void setUnreadCounter(std::function<int(const QString &orderId)> counter);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Recomputes the shown orders from the store and the view state.
    void refresh();

private:
    QList<ClientOrder> shownOrders() const;
    QString accessibleText(const ClientOrder &order) const;
    QString assignee(const ClientOrder &order) const;
    int unreadFor(const QString &orderId) const;

    OrderStore &m_store;
    OrdersViewState &m_state;
    const CurrentLanguage &m_language;
    LocaleFormat m_format;
    std::function<int(const QString &)> m_unread;
};

} // namespace quolm::ui
