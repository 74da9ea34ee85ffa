#pragma once

#include "ui/orders/ClientOrder.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

namespace quolm::ui {

class CoreApi;
class OrdersViewState;
class Translator;

// Sends the customer's problem report about an order to its private support
// channel, from the report the orders view state holds.
class IssueReport final : public QObject {
    Q_OBJECT
public:
    IssueReport(CoreApi &api, OrdersViewState &state, const Translator &translator,
                QObject *parent = nullptr);

    // After a report went out: the unread counts and the conversation list
    // reload, then the support conversation of the order opens.
    void setAfterSent(std::function<void()> refreshConversations,
                      std::function<void(const QString &orderId, const QString &channel)> openConversation);
    void setTranslator(const Translator &translator) { m_translator = &translator; }

    // "[<request label> · <category>]", a line feed, then the trimmed details
    // or the no-details text, in the given language.
    static QString composeText(const Translator &translator, const QString &category, const QString &details);

    // Does nothing without an order whose support is open, or while a report
    // is on its way.
    QCoro::Task<> send(std::optional<ClientOrder> order);

private:
    CoreApi &m_api;
    OrdersViewState &m_state;
    const Translator *m_translator;
    std::function<void()> m_refreshConversations;
    std::function<void(const QString &, const QString &)> m_openConversation;
};

} // namespace quolm::ui
