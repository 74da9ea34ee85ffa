/*
 * Development endpoints for driving order chats without a real counterpart: they write messages as
 * staff or customer, fill a conversation with history, change an order's chat policy and set how
 * the translator behaves. Handlers that take a body check it before changing any state, then work
 * on the books inside DemoData. Messages are written only to orders found under the account that
 * owns the fixture's orders. Of the handlers only post publishes to the realtime hub.
 */
#include "DevChatControls.h"

#include "common/SafeInteger.h"

#include "DemoData.h"
#include "MessageSeeder.h"
#include "RealtimeHub.h"
#include "RouteGroup.h"
#include "Translator.h"

#include <QDateTime>
#include <QHttpServerRequest>

namespace quolm::devserver {

namespace {

using StatusCode = RouteGroup::StatusCode;

// Accepts a whole number or a non-empty text. 12.5 fails because toInteger falls back to 0 for a
// number that is not whole, and 12.5 is not 0. The isDouble test is needed because an absent value
// would otherwise read as 0 on both sides and pass.
bool isOrderId(const QJsonValue &id) {
    return (id.isDouble() && id.toDouble() == double(id.toInteger())) || !id.toString().isEmpty();
}

// Every key of body is one of allowed; a misspelt one fails loudly instead
// of silently doing nothing.
QString unknownKey(const QJsonObject &body, std::initializer_list<const char *> allowed) {
    // Gives back the first key not in the list, or empty text when there is none, which is what
    // callers test for.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        if (std::none_of(allowed.begin(), allowed.end(),
                         [&](const char *key) { return it.key() == QLatin1String(key); }))
            return it.key();
    }
    return {};
}

QStringList teamNames(const QJsonObject &order) {
    QStringList names;
    for (const QJsonValue &member : order.value(QLatin1String("team")).toArray()) {
        if (const QString name = member[QLatin1String("displayName")].toString(); !name.isEmpty())
            names.append(name);
    }
    // The list must not come back empty: post takes its first name and seed divides by its size,
    // so both depend on this fallback.
    if (names.isEmpty())
        names.append(DevChatControls::defaultTeamMember);
    return names;
}

} // namespace

const QString DevChatControls::supportAgent = QStringLiteral("Mira · Quolm Support");
const QString DevChatControls::defaultTeamMember = QStringLiteral("Kestrel");

DevChatControls::DevChatControls(DemoData &data, RealtimeHub &realtime)
    : m_data(data)
    , m_realtime(realtime) {}

QString DevChatControls::customerName() const {
    const QString owner = m_data.orders().ownerAccountId();
    // Prefers the sign-in account's name, then the name in the fixture's account section, and last
    // the bare owner id. The later steps cover a fixture that has no auth section.
    if (const AuthAccount *account = m_data.auth().accountById(owner))
        return account->displayName;
    const QString fixtureName = m_data.account().value(QLatin1String("displayName")).toString();
    return fixtureName.isEmpty() ? owner : fixtureName;
}

QHttpServerResponse DevChatControls::post(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QString usage =
        QStringLiteral("the body must be {\"order\": order id, \"channel\": \"team\"|\"support\", "
                       "\"from\": \"team\"|\"support\"|\"client\", \"message\": text, "
                       "\"senderDisplayName\"?: text}");
    if (!body || !unknownKey(*body, {"order", "channel", "from", "message", "senderDisplayName"}).isEmpty() ||
        !isOrderId(body->value(QLatin1String("order"))))
        return RouteGroup::invalidRequest(usage);
    const QString channel = body->value(QLatin1String("channel")).toString();
    if (!MessageBook::isChannel(channel))
        return RouteGroup::invalidChannel();
    const QString from = body->value(QLatin1String("from")).toString();
    const QJsonValue text = body->value(QLatin1String("message"));
    // Text of spaces alone is refused, but accepted text is handed on as sent, without trimming.
    // The sender and the channel are not tied together: support may write in the team channel.
    if ((from != QLatin1String("team") && from != QLatin1String("support") &&
         from != QLatin1String("client")) ||
        !text.isString() || text.toString().trimmed().isEmpty())
        return RouteGroup::invalidRequest(usage);
    OrderBook &orders = m_data.orders();
    const QString orderId = OrderBook::idText(body->value(QLatin1String("order")));
    const std::optional<QJsonObject> order = orders.find(orders.ownerAccountId(), orderId);
    if (!order)
        return RouteGroup::orderNotFound();

    // Staff write whatever the customer's chat policy says.
    const QJsonValue senderName = body->value(QLatin1String("senderDisplayName"));
    // An absent name is fine, but null is neither undefined nor a string and is refused.
    if (!senderName.isUndefined() && !senderName.isString())
        return RouteGroup::invalidRequest(usage);
    // The role comes from the "from" member alone, while the name is a default: the first team
    // member, the support agent or the customer. A senderDisplayName replaces only the name.
    MessageBook::Sender sender =
        from == QLatin1String("team")
            ? MessageBook::Sender{QStringLiteral("worker"), teamNames(*order).first()}
        : from == QLatin1String("support") ? MessageBook::Sender{QStringLiteral("support"), supportAgent}
                                           : MessageBook::Sender{QStringLiteral("client"), customerName()};
    // A sender the server knows no name of (an empty text is allowed).
    if (senderName.isString())
        sender.displayName = senderName.toString();
    // Stored before it is published, because the event carries the id found in the stored message.
    const QJsonObject stored =
        m_data.messages().add(orderId, channel, sender, text.toString(), orders.nowIso());
    // The event takes the order id from the order itself, keeping its JSON type, rather than the
    // text form used for lookups.
    const RealtimeHub::Delivery delivery = m_realtime.publish(
        orders.ownerAccountId(), MessageBook::createdEvent(order->value(QLatin1String("id")), channel,
                                                           stored.value(QLatin1String("id")).toInteger()));
    return RouteGroup::json(
        {{QStringLiteral("ok"), true},
         {QStringLiteral("item"), stored},
         {QStringLiteral("event"), QJsonObject{{QStringLiteral("id"), delivery.id},
                                               {QStringLiteral("delivered"), delivery.sockets}}}});
}

QHttpServerResponse DevChatControls::seed(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const std::optional<int> count =
        body ? SafeInteger::between(body->value(QLatin1String("count")), 1, MessageSeeder::maxCount)
             : std::nullopt;
    if (!body || !unknownKey(*body, {"order", "channel", "count"}).isEmpty() ||
        !isOrderId(body->value(QLatin1String("order"))) || !count)
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"order\": order id, \"channel\": "
                           "\"team\"|\"support\", \"count\": 1-%1}")
                .arg(MessageSeeder::maxCount));
    const QString channel = body->value(QLatin1String("channel")).toString();
    if (!MessageBook::isChannel(channel))
        return RouteGroup::invalidChannel();
    OrderBook &orders = m_data.orders();
    const QString orderId = OrderBook::idText(body->value(QLatin1String("order")));
    const std::optional<QJsonObject> order = orders.find(orders.ownerAccountId(), orderId);
    if (!order)
        return RouteGroup::orderNotFound();

    // Staff and customer take turns, the team's members one after another,
    // a little under a minute apart, the newest written now.
    const QStringList staff =
        channel == QLatin1String("team") ? teamNames(*order) : QStringList{supportAgent};
    const QString staffRole =
        channel == QLatin1String("team") ? QStringLiteral("worker") : QStringLiteral("support");
    const MessageBook::Sender customer{QStringLiteral("client"), customerName()};
    // One base time for the whole run, so the spacing does not depend on how long the loop takes.
    const QDateTime now = QDateTime::fromString(orders.nowIso(), Qt::ISODate);
    MessageBook &book = m_data.messages();
    for (int i = 0; i < *count; ++i) {
        // Even positions are staff, odd ones the customer, and i / 2 counts the staff turns. With
        // a team of A and B the writers run A, customer, B, customer, A.
        const MessageBook::Sender sender =
            i % 2 == 0 ? MessageBook::Sender{staffRole, staff.at((i / 2) % staff.size())} : customer;
        // Written oldest first: with a count of 3 the times are 94, 47 and 0 seconds before now.
        book.add(orderId, channel, sender, MessageSeeder::text(i),
                 now.addSecs(-qint64(*count - 1 - i) * 47).toString(Qt::ISODate));
    }
    // Marked read for the orders' owner, so the seeded history does not show up as unread
    // messages.
    book.markAllRead(orders.ownerAccountId(), orderId, channel);
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("count"), *count}});
}

QHttpServerResponse DevChatControls::reads(const QHttpServerRequest &) {
    return RouteGroup::json({{QStringLiteral("reads"), m_data.messages().reads()}});
}

QHttpServerResponse DevChatControls::setOrderChat(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QString usage =
        QStringLiteral("the body must be {\"id\": order id, \"teamChatWritable\"?: bool, "
                       "\"teamChatWritableUntil\"?: ISO 8601 "
                       "text|null, \"teamChatReadOnlyReason\"?: text|null, \"supportAvailable\"?: bool}");
    if (!body || !isOrderId(body->value(QLatin1String("id"))))
        return RouteGroup::invalidRequest(usage);
    // Collects the accepted members and merges them only once all have passed, so one bad field
    // leaves the order unchanged. id picks the order and is not among the merged fields.
    QJsonObject fields;
    for (auto it = body->constBegin(); it != body->constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        if (key == QLatin1String("id"))
            continue;
        // The text checks rely on toString giving empty text for other types: a number is refused
        // both as a date and as a reason. null is allowed for these two, empty text is not.
        bool valid = false;
        if (key == QLatin1String("teamChatWritable") || key == QLatin1String("supportAvailable"))
            valid = value.isBool();
        else if (key == QLatin1String("teamChatWritableUntil"))
            valid = value.isNull() || QDateTime::fromString(value.toString(), Qt::ISODate).isValid();
        else if (key == QLatin1String("teamChatReadOnlyReason"))
            valid = value.isNull() || !value.toString().isEmpty();
        else
            return RouteGroup::invalidRequest(QStringLiteral("unknown field \"%1\"; ").arg(key) + usage);
        if (!valid)
            return RouteGroup::invalidRequest(QStringLiteral("\"%1\" is malformed; ").arg(key) + usage);
        fields.insert(key, value);
    }
    const OrderBook::Change change =
        m_data.orders().merge(OrderBook::idText(body->value(QLatin1String("id"))), fields);
    if (change.outcome == OrderBook::ChangeOutcome::NotFound)
        return RouteGroup::orderNotFound();
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("order"), change.order}});
}

// Shared by the status and the setter, so both answer in the same shape.
QJsonObject DevChatControls::translatorJson() const {
    const Translator &translator = m_data.translator();
    return {{QStringLiteral("mode"), Translator::modeName(translator.mode)},
            {QStringLiteral("delayMs"), translator.delayMs},
            {QStringLiteral("calls"), translator.calls}};
}

QHttpServerResponse DevChatControls::translatorStatus(const QHttpServerRequest &) {
    return RouteGroup::json(translatorJson());
}

QHttpServerResponse DevChatControls::setTranslator(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const std::optional<Translator::Mode> mode =
        body ? Translator::modeFromName(body->value(QLatin1String("mode")).toString()) : std::nullopt;
    // An absent delayMs keeps the current delay, so {"mode": "fail"} changes the mode alone. A
    // body that did not parse gives null here instead, and is refused below before either value is
    // used.
    const QJsonValue delay = body ? body->value(QLatin1String("delayMs")) : QJsonValue();
    const std::optional<int> delayMs = delay.isUndefined()
                                           ? std::optional<int>(m_data.translator().delayMs)
                                           : SafeInteger::between(delay, 0, Translator::maxDelayMs);
    if (!body || !unknownKey(*body, {"mode", "delayMs"}).isEmpty() || !mode || !delayMs)
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"mode\": \"ok\"|\"fail\"|\"wrong-language\"|"
                           "\"blank\", \"delayMs\"?: 0-%1}")
                .arg(Translator::maxDelayMs));
    // Both values have passed their checks by now, so a bad delay cannot leave a new mode behind.
    // The call count is not touched.
    m_data.translator().mode = *mode;
    m_data.translator().delayMs = *delayMs;
    QJsonObject answer = translatorJson();
    answer.insert(QStringLiteral("ok"), true);
    return RouteGroup::json(answer);
}

} // namespace quolm::devserver
