/*
 * Builds order records from nothing but each order's position i and firstId, so no field depends
 * on chance or the current time. generate picks the status by i, stepsTaken turns it into a number
 * of steps along path, and that number drives the timeline, the team, the start time and the
 * progress. The tables repeat at different lengths, so the same mix of status, package and team
 * size only comes round after 210 orders.
 */
#include "OrderGenerator.h"

#include "OrderBook.h"

#include <QDateTime>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace quolm::devserver {

namespace {

// The statuses in turn; the last one is a code the client does not know.
constexpr std::array<const char *, 14> statuses{{
    "PENDING",
    "CONTACT_PENDING",
    "DISPATCHING",
    "TEAM_READY",
    "IN_PROGRESS",
    "TARGET_REACHED",
    "AWAITING_CONFIRMATION",
    "COMPLETED",
    "ISSUE",
    "AFTER_SALES",
    "CANCELLED",
    "REFUNDED",
    "EXCEPTION",
    "QUALITY_REVIEW",
}};

// The steps an order has been through by the time it has each status.
constexpr std::array<const char *, 8> path{{
    "PENDING",
    "CONTACT_PENDING",
    "DISPATCHING",
    "TEAM_READY",
    "IN_PROGRESS",
    "TARGET_REACHED",
    "AWAITING_CONFIRMATION",
    "COMPLETED",
}};

// The positions matter: generate bills entries 1 and 4 by the hour. The text before the spaced
// dash becomes the item name, so an entry without it would show its full text there. The dash is
// not Latin-1, hence fromUtf8 where these are read.
constexpr std::array<const char *, 5> packages{{
    "Squad Raid Carry — Delta Frontier (PC)",
    "Companion Duo — Delta Frontier (PC)",
    "Loot Connect Challenge — Delta Frontier (PC)",
    "Extraction Streak — Delta Frontier (PC)",
    "Companion Trio — Delta Frontier (PC)",
}};

// Longer than the largest team of three, so consecutive picks, even when they wrap round, never
// put one name in a team twice.
constexpr std::array<const char *, 8> roster{
    {"Kestrel", "Nova", "Rook", "Mira", "Jun", "Ash", "Vale", "Orin"}};

// Every code that labelOf leaves empty gets the same fallback, worded for QUALITY_REVIEW, so
// another unknown code in statuses would carry that label too.
QString labelFor(const QString &status) {
    const QString known = OrderBook::labelOf(status);
    return known.isEmpty() ? QStringLiteral("Quality review") : known;
}

// How far along the path an order with status got: for statuses off the
// path, the step at which it left it.
int stepsTaken(const QString &status) {
    // The position plus one counts the current step as taken: PENDING gives 1 and COMPLETED gives
    // 8.
    for (int i = 0; i < int(path.size()); ++i) {
        if (status == QLatin1String(path[i]))
            return i + 1;
    }
    if (status == QLatin1String("CANCELLED") || status == QLatin1String("EXCEPTION"))
        return 3; // left while the team was being arranged
    if (status == QLatin1String("AFTER_SALES"))
        return 8; // after completion
    return 5;     // an issue, a refund or a review while in progress
}

} // namespace

QJsonArray OrderGenerator::generate(int count, qint64 firstId) {
    // A negative count becomes 0 and yields an empty array; one above maxCount is cut down to it.
    count = std::clamp(count, 0, maxCount);
    const QDateTime newest(QDate(2025, 6, 1), QTime(18, 0), Qt::UTC);
    QJsonArray orders;
    for (int i = 0; i < count; ++i) {
        const QString status = QString::fromLatin1(statuses[size_t(i) % statuses.size()]);
        // nextStatus has no answer at the end of the progression, so COMPLETED needs its own test;
        // without it the timeline would list that status twice.
        const bool onPath = OrderBook::nextStatus(status).has_value() || status == QLatin1String("COMPLETED");
        const int steps = stepsTaken(status);
        const int required = 1 + i % 3;
        const QDateTime created = newest.addSecs(-3600LL * i);

        QJsonArray timeline;
        timeline.append(
            QJsonObject{{QStringLiteral("status"), QStringLiteral("ORDER_CONFIRMED")},
                        {QStringLiteral("statusLabel"), labelFor(QStringLiteral("ORDER_CONFIRMED"))},
                        {QStringLiteral("at"), created.toString(Qt::ISODate)},
                        {QStringLiteral("current"), false}});
        // Moves on five minutes per entry and ends as the time of the last one, which updatedAt
        // and, for finished orders, completedAt take over. CANCELLED has three steps at 300, 600
        // and 900 seconds, then its own entry at 1200.
        QDateTime at = created;
        for (int step = 0; step < steps; ++step) {
            const QString code = QString::fromLatin1(path[size_t(step)]);
            at = at.addSecs(300);
            timeline.append(QJsonObject{{QStringLiteral("status"), code},
                                        {QStringLiteral("statusLabel"), labelFor(code)},
                                        {QStringLiteral("at"), at.toString(Qt::ISODate)},
                                        {QStringLiteral("current"), false}});
        }
        if (!onPath) {
            at = at.addSecs(300);
            timeline.append(QJsonObject{{QStringLiteral("status"), status},
                                        {QStringLiteral("statusLabel"), labelFor(status)},
                                        {QStringLiteral("at"), at.toString(Qt::ISODate)},
                                        {QStringLiteral("current"), false}});
        }
        // The array hands out a copy of its entry, so the changed object has to be written back.
        // There is always a last entry, as ORDER_CONFIRMED is added for every order.
        QJsonObject last = timeline.last().toObject();
        last.insert(QStringLiteral("current"), true);
        timeline.replace(timeline.size() - 1, last);

        // The limits are step counts on path: 4 is TEAM_READY, 5 is IN_PROGRESS. ISSUE and
        // REFUNDED count as 5 and so have a team and a start; CANCELLED and EXCEPTION count as 3
        // and have neither.
        const bool staffed = steps >= 4;
        const bool started = steps >= 5;
        const bool finished = status == QLatin1String("COMPLETED") || status == QLatin1String("AFTER_SALES");
        const bool closed =
            finished || status == QLatin1String("CANCELLED") || status == QLatin1String("REFUNDED");
        QJsonArray team;
        // An unstaffed order never enters the loop and keeps an empty team. For i = 4 there are
        // two members: Jun (4) is assigned and online, Ash (5) is ready but offline, as 5 % 3 is
        // 2.
        for (int member = 0; staffed && member < required; ++member) {
            team.append(QJsonObject{
                {QStringLiteral("displayName"),
                 QString::fromLatin1(roster[size_t(i + member) % roster.size()])},
                {QStringLiteral("status"), finished                ? QStringLiteral("completed")
                                           : (i + member) % 4 == 0 ? QStringLiteral("assigned")
                                                                   : QStringLiteral("ready")},
                {QStringLiteral("presence"),
                 !closed && (i + member) % 3 != 2 ? QStringLiteral("online") : QStringLiteral("offline")},
            });
        }
        const bool hourly = i % 5 == 1 || i % 5 == 4;

        // startedAt is 1500 seconds after creation, five steps of 300, so it equals the time of
        // the IN_PROGRESS timeline entry. Progress of a started but unfinished order stays within
        // 10 to 95, which leaves 100 to finished ones: i = 4 gives 10 + 28 = 38, and i = 13 gives
        // 10 + 91 % 86 = 15.
        orders.append(QJsonObject{
            {QStringLiteral("id"), firstId + i},
            {QStringLiteral("wooOrderId"), 20001 + i},
            {QStringLiteral("packageName"), QString::fromUtf8(packages[size_t(i) % packages.size()])},
            {QStringLiteral("status"), status},
            {QStringLiteral("statusLabel"), labelFor(status)},
            {QStringLiteral("createdAt"), created.toString(Qt::ISODate)},
            {QStringLiteral("updatedAt"), at.toString(Qt::ISODate)},
            {QStringLiteral("startedAt"), started ? QJsonValue(created.addSecs(1500).toString(Qt::ISODate))
                                                  : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("completedAt"),
             finished ? QJsonValue(at.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("progressPercent"), finished  ? 100
                                                : started ? std::min(95, 10 + (i * 7) % 86)
                                                          : 0},
            {QStringLiteral("total"), 19.99 + 10 * (i % 5)},
            {QStringLiteral("currency"), QStringLiteral("USD")},
            {QStringLiteral("requiredWorkers"), required},
            {QStringLiteral("team"), team},
            {QStringLiteral("timeline"), timeline},
            {QStringLiteral("voiceAvailable"), staffed && !closed},
            {QStringLiteral("supportAvailable"), status != QLatin1String("REFUNDED") || i % 2 == 0},
            {QStringLiteral("teamChatWritable"), staffed && !closed},
            {QStringLiteral("teamChatWritableUntil"), QJsonValue(QJsonValue::Null)},
            {QStringLiteral("teamChatReadOnlyReason"),
             staffed ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("TEAM_CHAT_NO_ACTIVE_TEAM"))},
            {QStringLiteral("serviceDetails"),
             QJsonObject{
                 {QStringLiteral("gameId"), QStringLiteral("DF-PC-%1").arg(4000 + i)},
                 {QStringLiteral("customerNote"), i % 3 == 0 ? QString() : QStringLiteral("EU evenings.")},
                 {QStringLiteral("items"),
                  QJsonArray{QJsonObject{
                      {QStringLiteral("name"), QString::fromUtf8(packages[size_t(i) % packages.size()])
                                                   .section(QStringLiteral(" — "), 0, 0)},
                      {QStringLiteral("billingUnit"),
                       hourly ? QStringLiteral("person_hour") : QStringLiteral("order")},
                      {QStringLiteral("quantity"), hourly ? 1 + i % 3 : 1}}}}}},
        });
    }
    return orders;
}

} // namespace quolm::devserver
