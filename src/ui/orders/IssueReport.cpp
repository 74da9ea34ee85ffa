/*
 * Posts the report held in OrdersViewState as a message to the order's support channel, then
 * empties and closes the form. send() raises the sending flag, waits for the response, and acts on
 * it only if this object and the session are still the same. The outcome reaches the form through
 * the state, and the two callbacks of setAfterSent() run after a success.
 */
#include "ui/orders/IssueReport.h"

#include "ui/i18n/Translator.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/OrdersViewState.h"

#include <QJsonObject>
#include <QPointer>

namespace quolm::ui {

IssueReport::IssueReport(CoreApi &api, OrdersViewState &state, const Translator &translator, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_state(state)
    , m_translator(&translator) {}

void IssueReport::setAfterSent(std::function<void()> refreshConversations,
                               std::function<void(const QString &, const QString &)> openConversation) {
    m_refreshConversations = std::move(refreshConversations);
    m_openConversation = std::move(openConversation);
}

QString IssueReport::composeText(const Translator &translator, const QString &category,
                                 const QString &details) {
    // Details of nothing but spaces or line feeds count as empty and get the no-details text.
    const QString trimmed = details.trimmed();
    return QLatin1Char('[') + translator.translate(QStringLiteral("orders.issueRequestLabel")) +
           QStringLiteral(" · ") + translator.translate(OrdersViewState::categoryKey(category)) +
           QStringLiteral("]\n") +
           (trimmed.isEmpty() ? translator.translate(QStringLiteral("orders.issueNoDetails")) : trimmed);
}

// The order is taken by value because its id is needed again after the wait, when the caller's
// copy may be gone.
QCoro::Task<> IssueReport::send(std::optional<ClientOrder> order) {
    if (!order || !order->supportAvailable || m_state.issueSending())
        co_return;
    const QPointer<IssueReport> self(this);
    // Remembered before the wait, to tell afterwards whether the session changed meanwhile.
    const quint64 generation = m_api.sessionGeneration();
    m_state.setIssueSending(true);
    m_state.setIssueFeedback({});
    const QJsonObject body{
        {QStringLiteral("message"),
         composeText(*m_translator, m_state.issueCategory(), m_state.issueDetails())},
        {QStringLiteral("channel"), QStringLiteral("support")},
    };
    bool sent = false;
    try {
        auto request =
            m_api.authorizedRequest(QStringLiteral("/api/v1/orders/") +
                                        HttpClient::encodeComponent(order->id) + QStringLiteral("/messages"),
                                    RequestOptions::postJson(body));
        const HttpResponse response = co_await std::move(request);
        sent = response.ok();
    } catch (...) {
        // A transport failure reads as a failed send; a moved session is
        // caught below.
    }
    if (!self)
        co_return;
    // Lowered before the session check; otherwise a session change would leave the flag set and
    // every later send() would return at once.
    m_state.setIssueSending(false);
    if (generation != m_api.sessionGeneration())
        co_return;
    // The details and the open form stay as they are, so the user can retry.
    if (!sent) {
        m_state.setIssueFeedback(QStringLiteral("orders.issueSendFailed"));
        co_return;
    }
    m_state.setIssueDetails({});
    m_state.setIssueOpen(false);
    m_state.setIssueFeedback({});
    // Either callback may be unset, hence the tests.
    if (m_refreshConversations)
        m_refreshConversations();
    if (m_openConversation)
        m_openConversation(order->id, QStringLiteral("support"));
}

} // namespace quolm::ui
