#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace quolm::ui {

class CurrentLanguage;
class EmptyState;
class OrderStore;
class SupportOrderListModel;
class SupportOrderListView;

// The support view's orders tab: one card per order of the store with a
// button that asks for the order's support conversation, a loading line
// while the first list is on its way, and a note that support needs an
// order when there is none. It follows the store and the interface
// language; the unread support counts come from the counter, read again on
// refreshUnread().
class SupportOrdersTab final : public QWidget {
    Q_OBJECT
public:
    using UnreadCounter = std::function<int(const QString &orderId)>;

    // websiteHost names the website in the note shown without orders.
    SupportOrdersTab(OrderStore &store, CurrentLanguage &language, UnreadCounter unreadCounter,
                     QString websiteHost, QWidget *parent = nullptr);

    // The unread support counts moved.
    void refreshUnread();

    SupportOrderListModel *model() const { return m_model; }
    SupportOrderListView *list() const { return m_list; }

Q_SIGNALS:
    // The order's support conversation is to be opened.
    void contactRequested(const QString &orderId);

private:
    void retranslate();
    void update();

    OrderStore &m_store;
    CurrentLanguage &m_language;
    QString m_websiteHost;
    SupportOrderListModel *m_model;
    QLabel *m_loading;
    SupportOrderListView *m_list;
    EmptyState *m_empty;
};

} // namespace quolm::ui
