/*
 * Serves the completion record, its screenshots and the customer's decision, with OrderBook
 * holding the order's status and CompletionBook the evidence, disputes and remembered answers.
 * decide() wraps decideAs(), which does the checking and changing, so that refusals and successes
 * end up in the same decision log. In decideAs() the order of steps matters: validate the input,
 * look for an earlier answer, check the status, change the books, remember the answer, then
 * publish the event.
 */
#include "CompletionRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "CompletionBook.h"
#include "OrderAccess.h"
#include "OrderBook.h"
#include "RealtimeHub.h"

#include <QHttpServer>
#include <QJsonDocument>

namespace quolm::devserver {

namespace {

const QString awaitingConfirmation = QStringLiteral("AWAITING_CONFIRMATION");

QHttpServerResponse answerWith(int status, const QJsonObject &body) {
    return RouteGroup::json(body, RouteGroup::StatusCode(status));
}

} // namespace

CompletionRoutes::CompletionRoutes(const AuthState &auth, OrderBook &orders, CompletionBook &completions,
                                   RealtimeHub &realtime)
    : m_auth(auth)
    , m_orders(orders)
    , m_completions(completions)
    , m_realtime(realtime) {}

void CompletionRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    routeWithArg(server, QStringLiteral("/api/v1/worker/orders/<arg>"), Method::Get,
                 [this](const QHttpServerRequest &request) { return record(request); });
    routeWithArg(server, QStringLiteral("/api/v1/worker/orders/<arg>/customer-decision"), Method::Post,
                 [this](const QHttpServerRequest &request) { return decide(request); });
    routeWithArg(server, QStringLiteral("/api/v1/worker/evidence/<arg>"), Method::Get,
                 [this](const QHttpServerRequest &request) { return evidence(request); });
}

QHttpServerResponse CompletionRoutes::record(const QHttpServerRequest &request) {
    // A request that fails the check carries its ready answer in refusal, which is moved out as
    // the response.
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 4);
    if (access.refusal)
        return std::move(*access.refusal);
    const QString status = access.order.value(QLatin1String("status")).toString();
    // Asking for the record of an order awaiting confirmation may create its evidence ids, which
    // evidence() can resolve from then on.
    QJsonObject answer = m_completions.record(access.orderId, status);
    // The id is taken from the order itself, not from the path text, so it keeps the JSON type the
    // order has.
    answer.insert(QStringLiteral("serviceOrderId"), access.order.value(QLatin1String("id")));
    answer.insert(QStringLiteral("status"), status);
    return json(answer);
}

QHttpServerResponse CompletionRoutes::evidence(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    // Segments count from 0 at "api", so in /api/v1/worker/evidence/ev_42_1_1 number 4 is the
    // evidence id.
    const QString evidenceId = pathSegment(request, 4);
    const std::optional<QString> orderId = m_completions.orderOfEvidence(evidenceId);
    // A screenshot of another account's order is as unknown as a made-up id.
    if (!orderId || !m_orders.find(account->id, *orderId))
        return error(QStringLiteral("EVIDENCE_NOT_FOUND"), StatusCode::NotFound);
    return QHttpServerResponse(QByteArrayLiteral("image/png"), CompletionBook::evidenceImage(evidenceId));
}

QHttpServerResponse CompletionRoutes::decide(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const QString orderId = pathSegment(request, 4);
    // Parsed here for the log alone; decideAs() reads the request again and does its own refusing.
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    QHttpServerResponse response = decideAs(*account, orderId, request);

    // Every decision that got past the token is listed for /dev/orders/decisions,
    // with what was sent and what it was answered.
    const QJsonObject answer = QJsonDocument::fromJson(response.data()).object();
    // A body that is not an object logs null for the three sent fields, while a field missing from
    // an object is undefined and so left out of the entry. An error answer has no "replayed" and
    // is logged as false.
    QJsonObject entry{
        {QStringLiteral("serviceOrderId"), orderId},
        {QStringLiteral("accountId"), account->id},
        {QStringLiteral("decision"), body ? body->value(QLatin1String("decision")) : QJsonValue()},
        {QStringLiteral("reason"), body ? body->value(QLatin1String("reason")) : QJsonValue()},
        {QStringLiteral("clientRequestId"),
         body ? body->value(QLatin1String("clientRequestId")) : QJsonValue()},
        {QStringLiteral("status"), int(response.statusCode())},
        {QStringLiteral("replayed"), answer.value(QLatin1String("replayed")).toBool()},
        {QStringLiteral("receivedAt"), m_orders.nowIso()},
    };
    if (answer.contains(QLatin1String("error")))
        entry.insert(QStringLiteral("error"), answer.value(QLatin1String("error")));
    m_completions.logDecision(entry);
    return response;
}

QHttpServerResponse CompletionRoutes::decideAs(const AuthAccount &account, const QString &orderId,
                                               const QHttpServerRequest &request) {
    // The lookup is by account as well as id, so another customer's order gets the same answer as
    // one that does not exist.
    const std::optional<QJsonObject> order = m_orders.find(account.id, orderId);
    if (!order)
        return orderNotFound();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QString decision = body->value(QLatin1String("decision")).toString();
    if (decision != QLatin1String("confirm") && decision != QLatin1String("dispute"))
        return error(QStringLiteral("INVALID_DECISION"), StatusCode::BadRequest,
                     QStringLiteral("\"decision\" must be \"confirm\" or \"dispute\""));
    const QJsonValue clientRequestId = body->value(QLatin1String("clientRequestId"));
    // toString() is empty for anything but a string, so the number 5 is refused just like "  ".
    // Trimming serves this test only: the id is later used as sent, and " a" and "a" are different
    // ids.
    if (clientRequestId.toString().trimmed().isEmpty())
        return invalidRequest(QStringLiteral("\"clientRequestId\" must be a non-empty string"));
    const QJsonValue reasonValue = body->value(QLatin1String("reason"));
    // Read for a confirmation too, where it is not checked but still becomes part of what a retry
    // must match.
    const QString reason = reasonValue.toString();
    if (decision == QLatin1String("dispute")) {
        if (!reasonValue.isString() || reason.trimmed().isEmpty())
            return error(QStringLiteral("DISPUTE_REASON_REQUIRED"), StatusCode::BadRequest,
                         QStringLiteral("a dispute needs a \"reason\""));
        // The untrimmed length counts: 2000 code units pass, 2001 are refused.
        if (reason.size() > maxReasonLength)
            return error(QStringLiteral("DISPUTE_REASON_TOO_LONG"), StatusCode::BadRequest,
                         QStringLiteral("a dispute reason is at most %1 characters").arg(maxReasonLength));
    }

    // A retry of a decision that took effect is answered as the first time,
    // whatever the order's status has become since.
    if (const std::optional<CompletionBook::Answer> earlier =
            m_completions.answered(account.id, clientRequestId.toString())) {
        // The same id must come with the same order, decision and reason. Sending "r1" first as a
        // confirmation and then as a dispute is a conflict, and the first answer stays remembered.
        if (earlier->orderId != orderId || earlier->decision != decision || earlier->reason != reason)
            return error(QStringLiteral("CLIENT_REQUEST_ID_REUSED"), StatusCode::Conflict,
                         QStringLiteral("this client request id was sent with another decision"));
        // Works on a copy, so the remembered body stays without the flag.
        QJsonObject again = earlier->body;
        again.insert(QStringLiteral("replayed"), true);
        return answerWith(earlier->status, again);
    }

    // Must come after the retry lookup. Once "r1" has confirmed an order, its status is
    // "COMPLETED": "r1" sent again gets its 200 from above, while a new "r2" ends here with a 409.
    if (order->value(QLatin1String("status")).toString() != awaitingConfirmation)
        return error(QStringLiteral("ORDER_NOT_AWAITING_CONFIRMATION"), StatusCode::Conflict);

    // Only a confirmation sets a new status. After a dispute the order can still be disputed again
    // or confirmed under a new client request id, and a second dispute replaces the first reason.
    const OrderBook::Change change = decision == QLatin1String("confirm")
                                         ? m_orders.setStatus(orderId, QStringLiteral("COMPLETED"))
                                         : m_orders.touch(orderId);
    if (decision == QLatin1String("dispute"))
        m_completions.setDispute(orderId, reason);
    const QString newStatus = change.order.value(QLatin1String("status")).toString();
    QJsonObject answer{
        {QStringLiteral("ok"), true},
        {QStringLiteral("decision"), decision},
        {QStringLiteral("serviceOrderId"), change.order.value(QLatin1String("id"))},
        {QStringLiteral("orderStatus"), newStatus},
    };
    if (decision == QLatin1String("dispute"))
        answer.insert(QStringLiteral("customerDispute"), QJsonObject{{QStringLiteral("reason"), reason}});
    // Only a decision that took effect is remembered, so a refused request can be corrected and
    // sent again with the same id. This comes before "replayed" is added, which each answer sets
    // for itself.
    m_completions.remember(account.id, clientRequestId.toString(),
                           CompletionBook::Answer{orderId, decision, reason, 200, answer});
    // Retries have returned earlier, so a decision is announced once, after both books have
    // changed; a client that reloads on the event finds the new state.
    m_realtime.publish(
        m_orders.ownerAccountId(),
        QJsonObject{{QStringLiteral("type"), QStringLiteral("order.updated")},
                    {QStringLiteral("serviceOrderId"), change.order.value(QLatin1String("id"))}});
    answer.insert(QStringLiteral("replayed"), false);
    return json(answer);
}

} // namespace quolm::devserver
