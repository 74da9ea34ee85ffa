/*
 * Turns the bodies of three order requests into order book changes. Each handler first parses the
 * body and checks all of it, so a malformed request is answered with a usage text before any order
 * is touched. The book then applies the change and reports an outcome, which picks between an
 * error answer and the changed order. Team and progress changes leave through published(), which
 * tells the owner's sockets and puts the delivery result in the answer; a new order is answered
 * directly.
 */
#include "DevOrderControls.h"

#include "common/SafeInteger.h"

#include "OrderBook.h"
#include "RealtimeHub.h"
#include "RouteGroup.h"

#include <QHttpServerRequest>
#include <QJsonArray>

#include <algorithm>
#include <initializer_list>

namespace quolm::devserver {

namespace {

using StatusCode = RouteGroup::StatusCode;

// An id may be a whole number or a non-empty string. toInteger() gives 0 for a number with a
// fraction, so 12.5 compares as 12.5 against 0 and is refused, while 12 passes. A missing id, null
// or an object reads as an empty string and is refused too. Whether such an order exists is left
// to the order book.
bool isOrderId(const QJsonValue &id) {
    return (id.isDouble() && id.toDouble() == double(id.toInteger())) || !id.toString().isEmpty();
}

// Every key of object is one of allowed; a misspelt one fails loudly instead
// of silently doing nothing.
bool onlyKeys(const QJsonObject &object, std::initializer_list<const char *> allowed) {
    // An object without keys passes, so callers must check for required keys themselves.
    const QStringList keys = object.keys();
    return std::all_of(keys.begin(), keys.end(), [&](const QString &key) {
        return std::any_of(allowed.begin(), allowed.end(),
                           [&](const char *name) { return key == QLatin1String(name); });
    });
}

// Text that is there: a string with more than white space in it.
bool isText(const QJsonValue &value) {
    // The trim serves the test only; callers keep the text with its outer spaces.
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// The team as the order records keep it: a requested member without a
// presence is online, and every member is ready, as a demo team is once the
// order reaches "TEAM_READY"; a role is kept beside them. Nothing when the
// list is too long or a member is malformed.
std::optional<QJsonArray> teamOf(const QJsonValue &members) {
    // An empty list is valid and gives a team of nobody. A missing "members" is not an array, so
    // it is refused rather than read as an empty team.
    if (!members.isArray() || members.toArray().size() > DevOrderControls::maxTeamSize)
        return std::nullopt;
    QJsonArray team;
    for (const QJsonValue &member : members.toArray()) {
        // toObject() gives an empty object for a member that is no object, so these lookups are
        // harmless before the isObject() test below.
        const QJsonObject fields = member.toObject();
        const QJsonValue role = fields.value(QLatin1String("role"));
        const QJsonValue presence = fields.value(QLatin1String("presence"));
        // Only an absent role or presence counts as left out: an explicit null is not undefined,
        // fails isText() and refuses the whole list. One bad member is enough for that, so a team
        // is never applied in part.
        if (!member.isObject() || !onlyKeys(fields, {"displayName", "role", "presence"}) ||
            !isText(fields.value(QLatin1String("displayName"))) || (!role.isUndefined() && !isText(role)) ||
            (!presence.isUndefined() && !isText(presence)))
            return std::nullopt;
        QJsonObject entry{{QStringLiteral("displayName"), fields.value(QLatin1String("displayName"))},
                          {QStringLiteral("status"), QStringLiteral("ready")},
                          {QStringLiteral("presence"),
                           presence.isUndefined() ? QStringLiteral("online") : presence.toString()}};
        // The key is left out when no role was given, so the record holds no null role.
        if (!role.isUndefined())
            entry.insert(QStringLiteral("role"), role);
        team.append(entry);
    }
    return team;
}

} // namespace

const QString DevOrderControls::defaultPackageName = QStringLiteral("Squad Raid Carry — Delta Frontier (PC)");

// Keeps references only, so the order book and the hub must outlive this object.
DevOrderControls::DevOrderControls(OrderBook &orders, RealtimeHub &realtime)
    : m_orders(orders)
    , m_realtime(realtime) {}

QHttpServerResponse DevOrderControls::published(const QJsonObject &order, const QString &eventType) {
    // The event carries just its type and the order's id, not the changed fields; the full order
    // goes only into the HTTP answer.
    const QJsonObject event{{QStringLiteral("type"), eventType},
                            {QStringLiteral("serviceOrderId"), order.value(QLatin1String("id"))}};
    // Must run after the book has made the change, since the event announces it. The delivery
    // result supplies the event's id and the socket figure in the answer.
    const RealtimeHub::Delivery delivery = m_realtime.publish(m_orders.ownerAccountId(), event);
    return RouteGroup::json(
        {{QStringLiteral("ok"), true},
         {QStringLiteral("order"), order},
         {QStringLiteral("event"), QJsonObject{{QStringLiteral("id"), delivery.id},
                                               {QStringLiteral("delivered"), delivery.sockets}}}});
}

QHttpServerResponse DevOrderControls::setTeam(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const std::optional<QJsonArray> team =
        body ? teamOf(body->value(QLatin1String("members"))) : std::nullopt;
    // The order of these tests matters: !body comes first because the later ones dereference it.
    // An unreadable body also leaves team empty.
    if (!body || !onlyKeys(*body, {"id", "members"}) || !isOrderId(body->value(QLatin1String("id"))) || !team)
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"id\": order id, \"members\": up to %1 of {\"displayName\": "
                           "text, \"role\"?: text, \"presence\"?: text}}")
                .arg(maxTeamSize));
    // The new list replaces the team as a whole, so members to be kept must be sent again.
    // idText() brings both accepted id forms to the text the book looks up.
    const OrderBook::Change change =
        m_orders.setTeam(OrderBook::idText(body->value(QLatin1String("id"))), *team);
    if (change.outcome == OrderBook::ChangeOutcome::NotFound)
        return RouteGroup::orderNotFound();
    return published(change.order, QStringLiteral("assignment.updated"));
}

QHttpServerResponse DevOrderControls::setProgress(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    // A missing, non-numeric or out-of-range percentage leaves this empty, so it is refused below
    // instead of being clamped.
    const std::optional<int> percent =
        body ? SafeInteger::between(body->value(QLatin1String("progressPercent")), 0, 100) : std::nullopt;
    if (!body || !onlyKeys(*body, {"id", "progressPercent"}) ||
        !isOrderId(body->value(QLatin1String("id"))) || !percent)
        return RouteGroup::invalidRequest(
            QStringLiteral("the body must be {\"id\": order id, \"progressPercent\": 0-100}"));
    const OrderBook::Change change =
        m_orders.setProgress(OrderBook::idText(body->value(QLatin1String("id"))), *percent);
    if (change.outcome == OrderBook::ChangeOutcome::NotFound)
        return RouteGroup::orderNotFound();
    return published(change.order, QStringLiteral("order.updated"));
}

QHttpServerResponse DevOrderControls::create(const QHttpServerRequest &request) {
    const std::optional<QJsonObject> body = RouteGroup::jsonObjectBody(request);
    const QString usage = QStringLiteral(
        "the body must be {\"wooOrderId\"?: whole number from 1, \"packageName\"?: text, \"status\"?: code}");
    // Every key is optional, so {} is a valid body and creates an order from defaults alone.
    if (!body || !onlyKeys(*body, {"wooOrderId", "packageName", "status"}))
        return RouteGroup::invalidRequest(usage);
    const QJsonValue woo = body->value(QLatin1String("wooOrderId"));
    const QJsonValue package = body->value(QLatin1String("packageName"));
    const QJsonValue status = body->value(QLatin1String("status"));
    // Only an absent number is filled in from the book. One that is present but unusable, such as
    // "abc", leaves number empty and is refused, not replaced.
    const std::optional<qint64> number =
        woo.isUndefined() ? m_orders.nextWooOrderId() : SafeInteger::from(woo, 1);
    // A status that is no string reads as empty and is refused. Any other text passes, as it is
    // not compared with known codes here.
    if (!number || (!package.isUndefined() && !isText(package)) ||
        (!status.isUndefined() && status.toString().isEmpty()))
        return RouteGroup::invalidRequest(usage);
    // The fallbacks apply only to absent keys, because values of another type were refused above.
    // For {"wooOrderId": 7} the book is asked for order 7 with the default package and status
    // "PENDING".
    const OrderBook::Change change = m_orders.create(*number, package.toString(defaultPackageName),
                                                     status.toString(QStringLiteral("PENDING")));
    if (change.outcome == OrderBook::ChangeOutcome::AlreadyExists)
        return RouteGroup::error(QStringLiteral("ORDER_ALREADY_EXISTS"), StatusCode::Conflict,
                                 QStringLiteral("order %1 is there already").arg(*number));
    // Silent on purpose: the client learns of the order only from a later
    // event about it, as it would of an order placed in the web store.
    return RouteGroup::json({{QStringLiteral("ok"), true}, {QStringLiteral("order"), change.order}});
}

} // namespace quolm::devserver
