#include "OrderActionRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "MessageBook.h"
#include "OrderBook.h"
#include "RealtimeHub.h"

#include <QHttpServer>

namespace quolm::devserver {

OrderActionRoutes::OrderActionRoutes(const AuthState &auth, const OrderBook &orders, MessageBook &messages,
                                     RealtimeHub &realtime, std::function<QUrl()> origin)
    : m_auth(auth)
    , m_orders(orders)
    , m_messages(messages)
    , m_realtime(realtime)
    , m_origin(std::move(origin)) {}

void OrderActionRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    // The order id is read from the encoded path (RouteGroup::pathSegment).
    server.route(QStringLiteral("/api/v1/orders/<arg>/messages"), Method::Post,
                 [this](const QString &, const QHttpServerRequest &request) {
                     return guarded([this](const QHttpServerRequest &inner) { return postMessage(inner); })(
                         request);
                 });
    server.route(QStringLiteral("/api/v1/orders/<arg>/voice/access"), Method::Get,
                 [this](const QString &, const QHttpServerRequest &request) {
                     return guarded([this](const QHttpServerRequest &inner) { return voiceAccess(inner); })(
                         request);
                 });
}

QHttpServerResponse OrderActionRoutes::postMessage(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const QString orderId = pathSegment(request, 3);
    const std::optional<QJsonObject> order = m_orders.find(account->id, orderId);
    if (!order)
        return error(QStringLiteral("ORDER_NOT_FOUND"), StatusCode::NotFound);

    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return error(QStringLiteral("INVALID_REQUEST"), StatusCode::BadRequest,
                     QStringLiteral("the body must be a JSON object"));
    const QString channel = body->value(QLatin1String("channel")).toString();
    if (channel != QLatin1String("team") && channel != QLatin1String("support"))
        return error(QStringLiteral("INVALID_CHANNEL"), StatusCode::BadRequest,
                     QStringLiteral("\"channel\" must be \"team\" or \"support\""));
    const QJsonValue text = body->value(QLatin1String("message"));
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return error(QStringLiteral("MESSAGE_REQUIRED"), StatusCode::BadRequest,
                     QStringLiteral("\"message\" must be a non-blank string"));

    const bool team = channel == QLatin1String("team");
    if (!order->value(team ? QLatin1String("teamChatWritable") : QLatin1String("supportAvailable"))
             .toBool()) {
        QJsonObject refusal{{QStringLiteral("error"), QStringLiteral("CHAT_READ_ONLY")},
                            {QStringLiteral("channel"), channel}};
        const QJsonValue reason = order->value(QLatin1String("teamChatReadOnlyReason"));
        refusal.insert(QStringLiteral("readOnlyReason"),
                       team && reason.isString() ? reason : QJsonValue(QJsonValue::Null));
        return json(refusal, StatusCode::Conflict);
    }
    const QJsonObject stored =
        m_messages.add(orderId, channel, {QStringLiteral("client"), account->displayName}, text.toString(),
                       m_orders.nowIso());
    // The customer's other devices (and this one) hear of it like of any
    // staff message.
    m_realtime.publish(account->id, MessageBook::createdEvent(order->value(QLatin1String("id")), channel,
                                                              stored.value(QLatin1String("id")).toInteger()));
    return json({{QStringLiteral("item"), stored}}, StatusCode::Created);
}

QHttpServerResponse OrderActionRoutes::voiceAccess(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    const QString orderId = pathSegment(request, 3);
    const std::optional<QJsonObject> order = m_orders.find(account->id, orderId);
    if (!order)
        return error(QStringLiteral("ORDER_NOT_FOUND"), StatusCode::NotFound);
    if (!order->value(QLatin1String("voiceAvailable")).toBool()) {
        return json({{QStringLiteral("voice"),
                      QJsonObject{{QStringLiteral("canJoin"), false},
                                  {QStringLiteral("reason"), QStringLiteral("VOICE_NOT_AVAILABLE")}}}});
    }
    QUrl lobby = m_origin();
    lobby.setPath(QStringLiteral("/voice-lobby/") + QString::fromLatin1(QUrl::toPercentEncoding(orderId)),
                  QUrl::StrictMode);
    return json({{QStringLiteral("voice"),
                  QJsonObject{{QStringLiteral("canJoin"), true},
                              {QStringLiteral("browserFallbackUrl"), lobby.toString(QUrl::FullyEncoded)}}}});
}

} // namespace quolm::devserver
