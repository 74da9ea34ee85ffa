/*
 * Keeps one account's orders as JSON records and applies changes to them, from single fields to
 * whole status moves. list() and find() compare the account, while the changing methods go by
 * order id alone. An edit looks the order up by its id as text, changes a copy and writes it back
 * into the array. advance() and setStatus() share moved(), which keeps status, label, timeline,
 * team and progress in step, and the progression table decides which status follows which.
 * Timestamps come from the book's clock through nowIso().
 */
#include "OrderBook.h"

#include "common/Clock.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>

namespace quolm::devserver {

namespace {

// One row of the progression. Code below compares and increments pointers to rows, so a Step
// pointer has to point into that one array, and the order of its rows is the order of the path.
struct Step {
    const char *status;
    const char *label;
    // The least progress an order shows once it reaches this status.
    int progressPercent;
};

// The path a demo order takes, one /dev/ advance at a time.
constexpr std::array<Step, 8> progression{{
    {"PENDING", "Pending", 0},
    {"CONTACT_PENDING", "Contacting you", 0},
    {"DISPATCHING", "Arranging team", 0},
    {"TEAM_READY", "Team ready", 0},
    {"IN_PROGRESS", "In progress", 10},
    {"TARGET_REACHED", "Target reached", 90},
    {"AWAITING_CONFIRMATION", "Awaiting confirmation", 100},
    {"COMPLETED", "Completed", 100},
}};

// Who joins an order that reaches "TEAM_READY" without a team.
constexpr std::array<const char *, 3> demoRoster{{"Kestrel", "Nova", "Rook"}};

// The English labels of the codes off the demo progression.
constexpr std::array<std::pair<const char *, const char *>, 6> otherLabels{{
    {"ORDER_CONFIRMED", "Order confirmed"},
    {"ISSUE", "Issue in review"},
    {"AFTER_SALES", "After-sales support"},
    {"CANCELLED", "Cancelled"},
    {"REFUNDED", "Refunded"},
    {"EXCEPTION", "Exception"},
}};

// Null for a code off the path, such as "CANCELLED". The pointer refers to the constant table, so
// it stays valid.
const Step *stepOf(const QString &status) {
    const auto it = std::find_if(progression.begin(), progression.end(),
                                 [&](const Step &step) { return status == QLatin1String(step.status); });
    return it == progression.end() ? nullptr : &*it;
}

QJsonArray assignDemoTeam(const QJsonObject &order) {
    // The roster has three names, hence the upper limit. A requiredWorkers of 5 gives three
    // members, 0 gives one, and a missing field gives one.
    const int size = std::clamp(order.value(QLatin1String("requiredWorkers")).toInt(1), 1, 3);
    QJsonArray team;
    for (int i = 0; i < size; ++i) {
        team.append(QJsonObject{{QStringLiteral("displayName"), QString::fromLatin1(demoRoster[i])},
                                {QStringLiteral("status"), QStringLiteral("ready")},
                                {QStringLiteral("presence"), QStringLiteral("online")}});
    }
    return team;
}

// The lowest number nextWooOrderId() gives out.
constexpr qint64 firstWooOrderId = 10001;

// Shared by nextWooOrderId() and create(), so that both test for the very id a new order would
// get.
QString createdId(qint64 wooOrderId) {
    return QStringLiteral("so_") + QString::number(wooOrderId);
}

} // namespace

OrderBook::OrderBook()
    : m_clock(&SystemClock::instance()) {}

// The number 12 and the string "12" give the same text and so name the same order. Values of other
// types give an empty text.
QString OrderBook::idText(const QJsonValue &id) {
    if (id.isDouble())
        return QString::number(id.toInteger());
    return id.toString();
}

// Stops at the first fault and describes it; an empty string means the list can be passed to
// replace().
QString OrderBook::problem(const QJsonArray &orders) {
    QSet<QString> seen;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QJsonValue entry = orders.at(i);
        // The quote opened here is closed by each message, as in "orders[2].status" must be a
        // string.
        const QString where = QStringLiteral("\"orders[%1]").arg(i);
        if (!entry.isObject())
            return where + QStringLiteral("\" must be an object");
        const QJsonValue id = entry[QLatin1String("id")];
        // toInteger() gives 0 for a number with a fraction, so 1.5 fails the comparison while 7
        // passes.
        const bool wholeNumber = id.isDouble() && id.toDouble() == double(id.toInteger());
        if (!wholeNumber && (!id.isString() || id.toString().isEmpty()))
            return where + QStringLiteral(".id\" must be a non-empty string or a whole number");
        // Compared as text because lookups are: of the ids 7 and "7", indexOf() would only ever
        // reach the first.
        if (seen.contains(idText(id)))
            return where + QStringLiteral(".id\" repeats the id of an earlier order");
        seen.insert(idText(id));
        if (!entry[QLatin1String("status")].isString())
            return where + QStringLiteral(".status\" must be a string");
    }
    return {};
}

// Takes the list as it is, so problem() has to be asked beforehand.
void OrderBook::replace(const QString &ownerAccountId, const QJsonArray &orders) {
    m_owner = ownerAccountId;
    m_orders = orders;
    m_available = true;
}

QJsonArray OrderBook::list(const QString &accountId) const {
    // Without the first test, an empty account id would match a book that has no owner yet.
    return !m_owner.isEmpty() && accountId == m_owner ? m_orders : QJsonArray();
}

// Gives a copy, so edits to it do not reach the book. An unknown order and another account's order
// give the same empty result.
std::optional<QJsonObject> OrderBook::find(const QString &accountId, const QString &orderId) const {
    const qsizetype index = indexOf(orderId);
    if (index < 0 || m_owner.isEmpty() || accountId != m_owner)
        return std::nullopt;
    return m_orders.at(index).toObject();
}

// A linear search that gives -1 when no order has the id. The place holds only until the array
// changes: create() puts new orders in front and shifts the rest.
qsizetype OrderBook::indexOf(const QString &orderId) const {
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        if (idText(m_orders.at(i)[QLatin1String("id")]) == orderId)
            return i;
    }
    return -1;
}

// UTC in whole seconds, so two changes within the same second carry the same text.
QString OrderBook::nowIso() const {
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs(), Qt::UTC).toString(Qt::ISODate);
}

// Searches the progression first, then the other codes. An unknown code gives an empty string, and
// setStatus() and create() then show the code itself.
QString OrderBook::labelOf(const QString &status) {
    if (const Step *step = stepOf(status))
        return QString::fromLatin1(step->label);
    for (const auto &[code, label] : otherLabels) {
        if (status == QLatin1String(code))
            return QString::fromLatin1(label);
    }
    return {};
}

std::optional<QString> OrderBook::nextStatus(const QString &status) {
    const Step *step = stepOf(status);
    // The last row has no successor, and step + 1 would leave the table. "PENDING" gives
    // "CONTACT_PENDING", while "COMPLETED" and "CANCELLED" give nothing.
    if (!step || step == &progression.back())
        return std::nullopt;
    return QString::fromLatin1((step + 1)->status);
}

OrderBook::Advance OrderBook::advance(const QString &orderId) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {AdvanceOutcome::NotFound, {}};
    QJsonObject order = m_orders.at(index).toObject();
    const std::optional<QString> next = nextStatus(order.value(QLatin1String("status")).toString());
    // The order goes back unchanged, so the caller can still see the status it is stuck at.
    if (!next)
        return {AdvanceOutcome::CannotAdvance, order};
    // nextStatus() only gives codes from the progression, so stepOf() cannot be null here.
    order = moved(order, *next, QString::fromLatin1(stepOf(*next)->label));
    m_orders.replace(index, order);
    return {AdvanceOutcome::Advanced, order};
}

// Moves the order to any status, backwards or off the path included. A given label wins, then the
// known one, then the code: "ISSUE" without a label shows "Issue in review".
OrderBook::Change OrderBook::setStatus(const QString &orderId, const QString &status, const QString &label) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    const QString known = labelOf(status);
    const QJsonObject order = moved(m_orders.at(index).toObject(), status,
                                    !label.isEmpty()   ? label
                                    : !known.isEmpty() ? known
                                                       : status);
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

// Changes nothing but updatedAt.
OrderBook::Change OrderBook::touch(const QString &orderId) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    QJsonObject order = m_orders.at(index).toObject();
    order.insert(QStringLiteral("updatedAt"), nowIso());
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

// Sets the presence of one team member, named either by place in the team or by displayName.
OrderBook::Change OrderBook::setPresence(const QString &orderId, const QJsonValue &member,
                                         const QString &presence) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    QJsonObject order = m_orders.at(index).toObject();
    QJsonArray team = order.value(QLatin1String("team")).toArray();
    qsizetype place = -1;
    if (member.isDouble()) {
        // The range is tested on the double before it becomes an index. In a team of three, 0 to 2
        // are accepted, while 3, -1 and 1.5 leave place at -1.
        const double wanted = member.toDouble();
        if (wanted == double(member.toInteger()) && wanted >= 0 && wanted < double(team.size()))
            place = member.toInteger();
    } else {
        // The loop ends at the first match, so of two members with the same name the earlier one
        // is changed.
        for (qsizetype i = 0; i < team.size() && place < 0; ++i) {
            if (team.at(i)[QLatin1String("displayName")].toString() == member.toString())
                place = i;
        }
    }
    if (place < 0)
        return {ChangeOutcome::MemberNotFound, order};
    // JSON values are copies, so the change has to be written back at each level: member into
    // team, team into order, order into the book.
    QJsonObject entry = team.at(place).toObject();
    entry.insert(QStringLiteral("presence"), presence);
    team.replace(place, entry);
    order.insert(QStringLiteral("team"), team);
    order.insert(QStringLiteral("updatedAt"), nowIso());
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

// Replaces the whole team and leaves the team chat fields alone, unlike moved(), which opens the
// chat when it assigns a team.
OrderBook::Change OrderBook::setTeam(const QString &orderId, const QJsonArray &team) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    QJsonObject order = m_orders.at(index).toObject();
    order.insert(QStringLiteral("team"), team);
    order.insert(QStringLiteral("updatedAt"), nowIso());
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

// Stores the percent as given, even if it is lower than before. A later status move can still
// raise it: 50 becomes 90 on "TARGET_REACHED".
OrderBook::Change OrderBook::setProgress(const QString &orderId, int percent) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    QJsonObject order = m_orders.at(index).toObject();
    order.insert(QStringLiteral("progressPercent"), percent);
    order.insert(QStringLiteral("updatedAt"), nowIso());
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

qint64 OrderBook::nextWooOrderId() const {
    // One below the first number, so that a book without numbered orders gives 10001. With 10001
    // and 10005 in the book the result is 10006.
    qint64 highest = firstWooOrderId - 1;
    for (const QJsonValue &order : m_orders) {
        const QJsonValue woo = order[QLatin1String("wooOrderId")];
        if (woo.isDouble())
            highest = std::max(highest, woo.toInteger());
    }
    qint64 next = highest + 1;
    // An order can have the id "so_10006" without having that number, so ids already in use are
    // skipped as well.
    while (indexOf(createdId(next)) >= 0)
        ++next;
    return next;
}

OrderBook::Change OrderBook::create(qint64 wooOrderId, const QString &packageName, const QString &status) {
    // The number and the id made from it are tested separately, because an order from replace()
    // may hold either without the other.
    const bool numberTaken = std::any_of(m_orders.begin(), m_orders.end(), [&](const QJsonValue &order) {
        const QJsonValue woo = order[QLatin1String("wooOrderId")];
        return woo.isDouble() && woo.toInteger() == wooOrderId;
    });
    if (numberTaken || indexOf(createdId(wooOrderId)) >= 0)
        return {ChangeOutcome::AlreadyExists, {}};

    const QString now = nowIso();
    const QString known = labelOf(status);
    const QString label = known.isEmpty() ? status : known;
    // Rows are compared by their place in the path: "TARGET_REACHED" counts as under way,
    // "TEAM_READY" does not, and a status off the path has no step and does not either.
    const Step *step = stepOf(status);
    // Only an order that got as far as the work itself has started.
    const bool underWay = step && step >= stepOf(QStringLiteral("IN_PROGRESS"));
    const bool completed = status == QLatin1String("COMPLETED");

    const QString confirmed = QStringLiteral("ORDER_CONFIRMED");
    // The history opens with the confirmation, and exactly one entry is current. "PENDING" gives
    // two entries with the second current, "ORDER_CONFIRMED" just the one.
    QJsonArray timeline{QJsonObject{{QStringLiteral("status"), confirmed},
                                    {QStringLiteral("statusLabel"), labelOf(confirmed)},
                                    {QStringLiteral("at"), now},
                                    {QStringLiteral("current"), status == confirmed}}};
    if (status != confirmed)
        timeline.append(QJsonObject{{QStringLiteral("status"), status},
                                    {QStringLiteral("statusLabel"), label},
                                    {QStringLiteral("at"), now},
                                    {QStringLiteral("current"), true}});
    // The part before the first dash with spaces around it, or the whole name when there is none.
    const QString item = packageName.section(QStringLiteral(" — "), 0, 0);
    // The record is built directly, not through moved(), so the team is empty and the team chat
    // closed whatever the status.
    const QJsonObject order{
        {QStringLiteral("id"), createdId(wooOrderId)},
        {QStringLiteral("wooOrderId"), wooOrderId},
        {QStringLiteral("packageName"), packageName},
        {QStringLiteral("status"), status},
        {QStringLiteral("statusLabel"), label},
        {QStringLiteral("createdAt"), now},
        {QStringLiteral("updatedAt"), now},
        {QStringLiteral("startedAt"), underWay ? QJsonValue(now) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("completedAt"), completed ? QJsonValue(now) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("progressPercent"), step ? step->progressPercent : 0},
        {QStringLiteral("total"), 29.99},
        {QStringLiteral("currency"), QStringLiteral("USD")},
        {QStringLiteral("requiredWorkers"), 1},
        {QStringLiteral("team"), QJsonArray()},
        {QStringLiteral("timeline"), timeline},
        {QStringLiteral("voiceAvailable"), false},
        {QStringLiteral("supportAvailable"), true},
        {QStringLiteral("teamChatWritable"), false},
        {QStringLiteral("teamChatWritableUntil"), QJsonValue(QJsonValue::Null)},
        {QStringLiteral("teamChatReadOnlyReason"), QStringLiteral("TEAM_CHAT_NO_ACTIVE_TEAM")},
        {QStringLiteral("serviceDetails"),
         QJsonObject{{QStringLiteral("gameId"), QStringLiteral("DF-PC-2841-7730")},
                     {QStringLiteral("customerNote"), QString()},
                     {QStringLiteral("items"),
                      QJsonArray{QJsonObject{{QStringLiteral("name"), item},
                                             {QStringLiteral("billingUnit"), QStringLiteral("order")},
                                             {QStringLiteral("quantity"), 1}}}}}},
    };
    // The service lists the newest order first.
    m_orders.prepend(order);
    return {ChangeOutcome::Changed, order};
}

// Each given field replaces the stored one whole, so a given "team" or "timeline" is not combined
// with the old list. updatedAt changes only if it is among the fields.
OrderBook::Change OrderBook::merge(const QString &orderId, const QJsonObject &fields) {
    const qsizetype index = indexOf(orderId);
    if (index < 0)
        return {};
    QJsonObject order = m_orders.at(index).toObject();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        order.insert(it.key(), it.value());
    m_orders.replace(index, order);
    return {ChangeOutcome::Changed, order};
}

// Works on its own copy and stores nothing; the caller puts the result into the book. The time is
// read once so that all stamps of one move agree.
QJsonObject OrderBook::moved(QJsonObject order, const QString &status, const QString &label) const {
    const Step *step = stepOf(status);
    const QString now = nowIso();
    order.insert(QStringLiteral("status"), status);
    order.insert(QStringLiteral("statusLabel"), label);
    order.insert(QStringLiteral("updatedAt"), now);
    // Progress only grows: a demo that set it by hand keeps its value.
    if (step) {
        // An order at 40 keeps 40 on "IN_PROGRESS", and one at 0 or without the field gets 10.
        order.insert(QStringLiteral("progressPercent"),
                     std::max(order.value(QLatin1String("progressPercent")).toInt(), step->progressPercent));
    }

    QJsonArray timeline = order.value(QLatin1String("timeline")).toArray();
    // Every earlier entry loses its mark, which leaves the one appended below as the only current
    // entry. Moving to the same status again adds another entry.
    for (qsizetype i = 0; i < timeline.size(); ++i) {
        QJsonObject entry = timeline.at(i).toObject();
        entry.insert(QStringLiteral("current"), false);
        timeline.replace(i, entry);
    }
    timeline.append(QJsonObject{{QStringLiteral("status"), status},
                                {QStringLiteral("statusLabel"), label},
                                {QStringLiteral("at"), now},
                                {QStringLiteral("current"), true}});
    order.insert(QStringLiteral("timeline"), timeline);

    // An order that already has a team keeps it, and its team chat fields stay as they were.
    if (status == QLatin1String("TEAM_READY") && order.value(QLatin1String("team")).toArray().isEmpty()) {
        order.insert(QStringLiteral("team"), assignDemoTeam(order));
        order.insert(QStringLiteral("teamChatWritable"), true);
        order.insert(QStringLiteral("teamChatReadOnlyReason"), QJsonValue::Null);
    }
    // create() stores null here and other records may lack the field. A start time already set
    // survives a second move to "IN_PROGRESS".
    const QJsonValue startedAt = order.value(QLatin1String("startedAt"));
    if (status == QLatin1String("IN_PROGRESS") && (startedAt.isNull() || startedAt.isUndefined()))
        order.insert(QStringLiteral("startedAt"), now);
    // Progress is set to exactly 100 here, so even a higher value set by hand ends at 100. The
    // members stay in the team, marked as completed, and the voice room closes.
    if (status == QLatin1String("COMPLETED")) {
        order.insert(QStringLiteral("completedAt"), now);
        order.insert(QStringLiteral("progressPercent"), 100);
        QJsonArray team = order.value(QLatin1String("team")).toArray();
        for (qsizetype i = 0; i < team.size(); ++i) {
            QJsonObject member = team.at(i).toObject();
            member.insert(QStringLiteral("status"), QStringLiteral("completed"));
            team.replace(i, member);
        }
        order.insert(QStringLiteral("team"), team);
        order.insert(QStringLiteral("voiceAvailable"), false);
    }
    return order;
}

} // namespace quolm::devserver
