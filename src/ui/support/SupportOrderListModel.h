#pragma once

#include "ui/i18n/LocaleFormat.h"
#include "ui/orders/ClientOrder.h"

#include "ui/orders/OrderRowsModel.h"
#include <QList>

#include <functional>

namespace quolm::ui {

class CurrentLanguage;
class OrderStore;

// The orders of the support view's orders tab, one row each, in the store's
// order. Each row carries what its card shows: the order number, the
// package, the status and creation date, and the contact button with the
// order's unread support count. A changed order changes its row in place and
// a new one is inserted, so the list keeps its current card through
// refreshes and live events; only a change of the whole set resets it.
class SupportOrderListModel final : public OrderRowsModel {
    Q_OBJECT
public:
    enum Role {
        OrderIdRole = Qt::UserRole + 1,
        // "ORDER #" and the store's order number.
        OrderNumberRole,
        PackageRole,
        // The status label, " · " and the creation date.
        StatusLineRole,
        // "status-" and the lower-cased status code.
        StatusClassRole,
        // The order's support messages not read yet.
        UnreadRole,
        // The unread count as a badge shows it: "99+" above 99, empty at 0.
        BadgeRole,
        // "Contact Support", or "Unavailable" while the order has no support
        // channel.
        ButtonTextRole,
        ButtonEnabledRole,
    };

    SupportOrderListModel(const OrderStore &store, const CurrentLanguage &language,
                          QObject *parent = nullptr);

    // Where the unread support counts come from; none means none unread.
    void setUnreadCounter(std::function<int(const QString &orderId)> counter);
    // The counts behind the counter moved: every badge is read again.
    void refreshUnread();

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether the card of that row can open its support conversation.
    bool canContact(int row) const;

    // Recomputes the rows from the store.
    void refresh();

private:
    QList<ClientOrder> computeRows() const;
    QString statusLine(const ClientOrder &order) const;
    QString buttonText(const ClientOrder &order) const;
    QString accessibleText(const ClientOrder &order) const;
    int unreadFor(const QString &orderId) const;

    const OrderStore &m_store;
    const CurrentLanguage &m_language;
    LocaleFormat m_format;
    std::function<int(const QString &)> m_unread;
};

} // namespace quolm::ui
