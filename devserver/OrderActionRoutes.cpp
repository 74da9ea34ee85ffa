/*
 * Handles what a customer asks of a single order: storing a chat message and finding the voice
 * room. Both handlers resolve the order through OrderAccess and decide from its copy of the
 * record. A message is stored only after the body, channel, text and writability checks, and is
 * published after that, because the event carries the id the book gave it. The voice request
 * changes nothing.
 */
#include "OrderActionRoutes.h"

#include "AuthState.h"
#include "MessageBook.h"
#include "OrderAccess.h"
#include "OrderBook.h"
#include "RealtimeHub.h"

#include <QHttpServer>

namespace quolm::devserver {

// origin is kept as a function and called when a lobby URL is built, so the address need not be
// known when the routes are constructed.
OrderActionRoutes::OrderActionRoutes(const AuthState &auth, const OrderBook &orders, MessageBook &messages,
                                     RealtimeHub &realtime, std::function<QUrl()> origin)
    : m_auth(auth)
    , m_orders(orders)
    , m_messages(messages)
    , m_realtime(realtime)
    , m_origin(std::move(origin)) {}

void OrderActionRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    routeWithArg(server, QStringLiteral("/api/v1/orders/<arg>/messages"), Method::Post,
                 [this](const QHttpServerRequest &request) { return postMessage(request); });
    routeWithArg(server, QStringLiteral("/api/v1/orders/<arg>/voice/access"), Method::Get,
                 [this](const QHttpServerRequest &request) { return voiceAccess(request); });
}

QHttpServerResponse OrderActionRoutes::postMessage(const QHttpServerRequest &request) {
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 3);
    if (access.refusal)
        return std::move(*access.refusal);
    const QJsonObject &order = access.order;

    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    const QString channel = body->value(QLatin1String("channel")).toString();
    if (!MessageBook::isChannel(channel))
        return invalidChannel();
    const QJsonValue text = body->value(QLatin1String("message"));
    // Trimming serves only this check: a text of blanks is refused, while " hi " is stored with
    // its spaces.
    if (!text.isString() || text.toString().trimmed().isEmpty())
        return error(QStringLiteral("MESSAGE_REQUIRED"), StatusCode::BadRequest,
                     QStringLiteral("\"message\" must be a non-blank string"));

    const bool team = channel == QLatin1String("team");
    // Each channel has its own flag in the order, and a missing flag counts as closed.
    if (!order.value(team ? QLatin1String("teamChatWritable") : QLatin1String("supportAvailable")).toBool()) {
        QJsonObject refusal{{QStringLiteral("error"), QStringLiteral("CHAT_READ_ONLY")},
                            {QStringLiteral("channel"), channel}};
        // The reason belongs to the team chat, so a closed support channel answers null, as does a
        // team chat without a reason.
        const QJsonValue reason = order.value(QLatin1String("teamChatReadOnlyReason"));
        refusal.insert(QStringLiteral("readOnlyReason"),
                       team && reason.isString() ? reason : QJsonValue(QJsonValue::Null));
        return json(refusal, StatusCode::Conflict);
    }
    // The role is fixed to "client", which keeps the message out of the staff messages that unread
    // counts are made of. The time comes from the order book's clock, so it agrees with the
    // order's own timestamps.
    const QJsonObject stored =
        m_messages.add(access.orderId, channel, {QStringLiteral("client"), access.account->displayName},
                       text.toString(), m_orders.nowIso());
    // The customer's other devices (and this one) hear of it like of any
    // staff message.
    m_realtime.publish(access.account->id,
                       MessageBook::createdEvent(order.value(QLatin1String("id")), channel,
                                                 stored.value(QLatin1String("id")).toInteger()));
    return json({{QStringLiteral("item"), stored}}, StatusCode::Created);
}

QHttpServerResponse OrderActionRoutes::voiceAccess(const QHttpServerRequest &request) {
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 3);
    if (access.refusal)
        return std::move(*access.refusal);
    const QJsonObject &order = access.order;
    // A room that is not open is answered with the same "voice" object, where canJoin is false and
    // a reason takes the place of the URL.
    if (!order.value(QLatin1String("voiceAvailable")).toBool()) {
        return json({{QStringLiteral("voice"),
                      QJsonObject{{QStringLiteral("canJoin"), false},
                                  {QStringLiteral("reason"), QStringLiteral("VOICE_NOT_AVAILABLE")}}}});
    }
    QUrl lobby = m_origin();
    // The id is encoded first, so a slash in it cannot split the path. StrictMode then takes the
    // path as already encoded; the default mode would encode the percent sign again and turn
    // "a%20b" into "a%2520b".
    lobby.setPath(QStringLiteral("/voice-lobby/") +
                      QString::fromLatin1(QUrl::toPercentEncoding(access.orderId)),
                  QUrl::StrictMode);
    return json({{QStringLiteral("voice"),
                  QJsonObject{{QStringLiteral("canJoin"), true},
                              {QStringLiteral("browserFallbackUrl"), lobby.toString(QUrl::FullyEncoded)}}}});
}

} // namespace quolm::devserver
