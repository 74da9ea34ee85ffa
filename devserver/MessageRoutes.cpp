/*
 * Answers the customer's message requests as JSON by combining the bearer token's account, that
 * account's orders and the conversations in the message book. The list routes walk the account's
 * orders and both channels, while the two routes about one order go through OrderAccess first and
 * stop at its refusal. Checks run from the token to the order to the query or body, and the book
 * is changed only once they have passed. The translation route needs no order: the translator's
 * mode and delay decide how and when it answers.
 */
#include "MessageRoutes.h"

#include "AuthState.h"
#include "BearerAuth.h"
#include "EventLoopWait.h"
#include "MessageBook.h"
#include "OrderAccess.h"
#include "OrderBook.h"
#include "Translator.h"

#include <QHttpServer>
#include <QUrlQuery>

#include <array>

namespace quolm::devserver {

namespace {

// Serves both as a JSON key and as the name of the query parameter in conversation().
const QString channelKey = QStringLiteral("channel");
// The order matters: unread() takes channels[0] as the team channel, and both list routes name
// team before support within an order.
const std::array<QString, 2> channels{QStringLiteral("team"), QStringLiteral("support")};

// A field the order lacks reads as undefined, and inserting undefined into a QJsonObject leaves
// the key out. Null keeps the key in the policy.
QJsonValue textOrNull(const QJsonValue &value) {
    return value.isString() ? value : QJsonValue(QJsonValue::Null);
}

// Whether and until when the customer may write into the channel, from the
// order record: the team chat has its own fields, support is open while
// the order's support is available.
QJsonObject policyOf(const QJsonObject &order, const QString &channel) {
    // The callers have already passed the channel through isChannel(), so whatever is not support
    // here is team.
    if (channel == QLatin1String("support")) {
        // toBool() is false for a missing or non-boolean field, so an order without the flag reads
        // as not writable.
        return {{channelKey, channel},
                {QStringLiteral("writable"), order.value(QLatin1String("supportAvailable")).toBool()},
                {QStringLiteral("writableUntil"), QJsonValue::Null},
                {QStringLiteral("readOnlyReason"), QJsonValue::Null}};
    }
    return {
        {channelKey, channel},
        {QStringLiteral("writable"), order.value(QLatin1String("teamChatWritable")).toBool()},
        {QStringLiteral("writableUntil"), textOrNull(order.value(QLatin1String("teamChatWritableUntil")))},
        {QStringLiteral("readOnlyReason"), textOrNull(order.value(QLatin1String("teamChatReadOnlyReason")))}};
}

} // namespace

// Only references are kept, so all four objects must outlive the routes.
MessageRoutes::MessageRoutes(const AuthState &auth, const OrderBook &orders, MessageBook &messages,
                             Translator &translator)
    : m_auth(auth)
    , m_orders(orders)
    , m_messages(messages)
    , m_translator(translator) {}

// The handlers capture this, so the object has to live as long as the server can call them. The
// fixed paths are wrapped in guarded() here, while the paths with an order id hand their bare
// handler to routeWithArg().
void MessageRoutes::registerRoutes(QHttpServer &server) {
    using Method = QHttpServerRequest::Method;
    server.route(QStringLiteral("/api/v1/messages/unread"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return unread(request); }));
    server.route(QStringLiteral("/api/v1/messages/conversations"), Method::Get,
                 guarded([this](const QHttpServerRequest &request) { return conversations(request); }));
    server.route(QStringLiteral("/api/v1/messages/translate"), Method::Post,
                 guarded([this](const QHttpServerRequest &request) { return translate(request); }));
    // OrderActionRoutes registers the same path for POST; only the method tells the two apart.
    routeWithArg(server, QStringLiteral("/api/v1/orders/<arg>/messages"), Method::Get,
                 [this](const QHttpServerRequest &request) { return conversation(request); });
    routeWithArg(server, QStringLiteral("/api/v1/orders/<arg>/messages/read"), Method::Post,
                 [this](const QHttpServerRequest &request) { return markRead(request); });
}

// Adds up the unread counts over the account's orders. Two unread in one order's team chat and one
// in another's support chat give totalUnread 3, teamUnread 2, supportUnread 1 and two items.
QHttpServerResponse MessageRoutes::unread(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    int team = 0;
    int support = 0;
    QJsonArray items;
    for (const QJsonValue &order : m_orders.list(account->id)) {
        const QJsonValue id = order[QLatin1String("id")];
        for (const QString &channel : channels) {
            // The book is keyed by the id as text, while an order may carry a number. The answer
            // below keeps the id in the JSON type the order has.
            const int count = m_messages.unread(account->id, OrderBook::idText(id), channel);
            if (count == 0)
                continue;
            (channel == channels[0] ? team : support) += count;
            items.append(QJsonObject{{QStringLiteral("serviceOrderId"), id},
                                     {channelKey, channel},
                                     {QStringLiteral("unreadCount"), count}});
        }
    }
    return json({{QStringLiteral("totalUnread"), team + support},
                 {QStringLiteral("teamUnread"), team},
                 {QStringLiteral("supportUnread"), support},
                 {QStringLiteral("items"), items}});
}

// Gives one item per conversation that has a message, in the order of the account's order list.
// Unlike in unread(), a conversation that is fully read still appears, with a count of 0.
QHttpServerResponse MessageRoutes::conversations(const QHttpServerRequest &request) {
    const AuthAccount *account = BearerAuth::account(m_auth, request);
    if (!account)
        return BearerAuth::refused();
    QJsonArray items;
    for (const QJsonValue &order : m_orders.list(account->id)) {
        const QJsonValue id = order[QLatin1String("id")];
        for (const QString &channel : channels) {
            // The pointer is used up within this pass, before anything can change the book.
            const MessageBook::Message *last = m_messages.last(OrderBook::idText(id), channel);
            if (!last)
                continue;
            items.append(QJsonObject{
                {QStringLiteral("serviceOrderId"), id},
                {channelKey, channel},
                {QStringLiteral("unreadCount"),
                 m_messages.unread(account->id, OrderBook::idText(id), channel)},
                {QStringLiteral("lastMessageAt"), last->createdAt},
                {QStringLiteral("lastMessage"), last->text},
                {QStringLiteral("senderRole"), last->senderRole},
                {QStringLiteral("senderDisplayName"), last->senderDisplayName},
            });
        }
    }
    return json({{QStringLiteral("items"), items}});
}

QHttpServerResponse MessageRoutes::conversation(const QHttpServerRequest &request) {
    // Segment 3 is the order id, counting api, v1 and orders as 0 to 2.
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 3);
    if (access.refusal)
        return std::move(*access.refusal);
    // A missing parameter gives an empty string, which isChannel() turns down like any unknown
    // name.
    const QString channel = request.query().queryItemValue(channelKey, QUrl::FullyDecoded);
    if (!MessageBook::isChannel(channel))
        return invalidChannel();
    return json({{QStringLiteral("items"), m_messages.items(access.orderId, channel)},
                 {QStringLiteral("policy"), policyOf(access.order, channel)}});
}

QHttpServerResponse MessageRoutes::markRead(const QHttpServerRequest &request) {
    OrderAccess access = OrderAccess::check(m_auth, m_orders, request, 3);
    if (access.refusal)
        return std::move(*access.refusal);
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    if (!body)
        return bodyNotObject();
    // A missing or non-string channel becomes an empty string and ends in the same refusal as an
    // unknown one.
    const QString channel = body->value(channelKey).toString();
    if (!MessageBook::isChannel(channel))
        return invalidChannel();
    // The id may come as a number or as text, since the book takes both. Only its type is checked
    // here; whether it names a message is the book's answer.
    const QJsonValue through = body->value(QLatin1String("throughMessageId"));
    if (!through.isDouble() && !through.isString())
        return invalidRequest(QStringLiteral("\"throughMessageId\" must be a message id"));
    // This must come before the logging below, so that a mark for an unknown message leaves no
    // entry in the list of reads.
    if (!m_messages.markRead(access.account->id, access.orderId, channel, through))
        return error(QStringLiteral("MESSAGE_NOT_FOUND"), StatusCode::NotFound,
                     QStringLiteral("no message of this conversation has that id"));
    // The entry holds the message id just as the client sent it, so text stays text. An older id
    // is logged too, although the account's mark stays where it was.
    m_messages.logRead({{QStringLiteral("serviceOrderId"), access.order.value(QLatin1String("id"))},
                        {channelKey, channel},
                        {QStringLiteral("throughMessageId"), through}});
    return json({{QStringLiteral("ok"), true}});
}

// The call is counted before the token is checked, so refused and malformed requests count as
// well.
QHttpServerResponse MessageRoutes::translate(const QHttpServerRequest &request) {
    ++m_translator.calls;
    if (!BearerAuth::account(m_auth, request))
        return BearerAuth::refused();
    const std::optional<QJsonObject> body = jsonObjectBody(request);
    // Without a body the text is undefined, so the one check below covers a bad body and a bad
    // text alike. Past it the body is known to be there, which the read of the target language
    // relies on. An empty string passes.
    const QJsonValue text = body ? body->value(QLatin1String("text")) : QJsonValue();
    if (!text.isString())
        return invalidRequest(
            QStringLiteral("the body must be {\"text\": string, \"targetLanguage\": code}"));
    const QString language = body->value(QLatin1String("targetLanguage")).toString();
    if (!Translator::languages().contains(language))
        return error(QStringLiteral("UNSUPPORTED_LANGUAGE"), StatusCode::BadRequest,
                     QStringLiteral("\"targetLanguage\" must be one of ") +
                         Translator::languages().join(QStringLiteral(", ")));

    // The mode the request found is the one it is answered by, whatever a
    // test switches to while it waits. The wait is a local event loop, as a
    // planned fault's, so other requests are served meanwhile.
    const Translator::Mode mode = m_translator.mode;
    // Text, language and mode are all held in locals by now, so a request served during the wait
    // cannot change this answer.
    EventLoopWait::wait(m_translator.delayMs);
    const std::optional<Translator::Translation> translation =
        Translator::translate(mode, text.toString(), language);
    if (!translation)
        return error(QStringLiteral("TRANSLATION_FAILED"), StatusCode::InternalServerError,
                     QStringLiteral("the translator is switched to failing through /dev/translate"));
    // The language comes from the translation, not from the request.
    return json({{QStringLiteral("translatedText"), translation->text},
                 {QStringLiteral("targetLanguage"), translation->language}});
}

} // namespace quolm::devserver
