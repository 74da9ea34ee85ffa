#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace quolm::ui {

class CurrentLanguage;
class HeadingBlock;
class OrderDetailView;
class OrderListModel;
class OrderStore;
class OrdersViewState;
class TabStrip;

// The orders view: the filterable, searchable list of the customer's orders,
// or the selected order's detail in its place.
class OrdersView final : public QWidget {
    Q_OBJECT
public:
    OrdersView(OrderStore &store, OrdersViewState &state, const CurrentLanguage &language,
               QWidget *parent = nullptr);

    OrderDetailView &detail() const { return *m_detail; }
    OrderListModel &model() const { return *m_model; }
    QListView &list() const { return *m_list; }

    // Unread messages of an order, team and support together.
    void setUnreadCounter(std::function<int(const QString &orderId)> counter);

Q_SIGNALS:
    void refreshRequested();

private:
    void retranslate();
    void update();

    OrderStore &m_store;
    OrdersViewState &m_state;
    const CurrentLanguage &m_language;
    HeadingBlock *m_heading;
    QPushButton *m_refresh;
    TabStrip *m_filters;
    QLineEdit *m_search;
    QStackedWidget *m_pages;
    QWidget *m_listPage;
    QLabel *m_loading;
    QListView *m_list;
    QLabel *m_empty;
    OrderListModel *m_model;
    OrderDetailView *m_detail;
};

} // namespace quolm::ui
