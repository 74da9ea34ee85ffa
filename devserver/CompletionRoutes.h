#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;
class CompletionBook;
class OrderBook;
class RealtimeHub;
struct AuthAccount;

// The completion review of the customer's orders: the record of what the
// staff handed in (GET /api/v1/worker/orders/{id}), each screenshot (GET
// /api/v1/worker/evidence/{evidenceId}) and the customer's decision (POST
// /api/v1/worker/orders/{id}/customer-decision). A confirmation completes
// the order; a dispute is recorded for support and leaves the order awaiting
// confirmation. Every decision that changes something publishes
// "order.updated"; a decision sent again with the same client request id is
// answered as the first time and changes nothing.
class CompletionRoutes final : public RouteGroup {
public:
    // The longest dispute reason taken, in UTF-16 code units as the client's
    // text field counts them.
    static constexpr int maxReasonLength = 2000;

    CompletionRoutes(const AuthState &auth, OrderBook &orders, CompletionBook &completions,
                     RealtimeHub &realtime);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse record(const QHttpServerRequest &request);
    QHttpServerResponse evidence(const QHttpServerRequest &request);
    QHttpServerResponse decide(const QHttpServerRequest &request);
    QHttpServerResponse decideAs(const AuthAccount &account, const QString &orderId,
                                 const QHttpServerRequest &request);

    const AuthState &m_auth;
    OrderBook &m_orders;
    CompletionBook &m_completions;
    RealtimeHub &m_realtime;
};

} // namespace quolm::devserver
