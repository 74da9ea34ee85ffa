/*
 * Checks the rules that derive display texts, priorities and notices from client orders, without a
 * server or a store. Most tests pair a data table with a short body that builds or fetches orders
 * in memory, passes them to OrderRules and compares the answer. The tables pin down precedence as
 * well as plain results: which status outranks another, which field wins when two disagree, and
 * which change is reported when several happen together. Labels come from one English translator,
 * loaded before the first test runs.
 */
#include "ui/i18n/Dictionary.h"
#include "ui/i18n/Translator.h"
#include "ui/orders/OrderRules.h"

#include <QTest>

using namespace quolm::ui;

namespace {

// Builds the smallest order a rule needs, with the id doubling as the order number. Status and
// start time stay optional because absent and empty are different inputs: std::nullopt leaves the
// field unset, while QString() sets it to an empty text.
ClientOrder order(const QString &id, std::optional<QString> status, std::optional<QString> startedAt = {}) {
    ClientOrder result;
    result.id = id;
    result.wooOrderId = id;
    result.status = std::move(status);
    result.startedAt = std::move(startedAt);
    return result;
}

// Turns "no order" into an empty list, so found and not found can be compared with the same
// QCOMPARE.
QStringList idsOf(const std::optional<ClientOrder> &found) {
    return found ? QStringList{found->id} : QStringList{};
}

} // namespace

class TestOrderRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before all other tests, so every row shares the loaded dictionary.
    void initTestCase() { m_english = Translator(Dictionary::load(QStringLiteral("en"))); }
    void statusRules_data();
    void statusRules();
    void primaryActiveOrder_data();
    void primaryActiveOrder();
    void inService_data();
    void inService();
    void members();
    void chatPolicy();
    void updateNotice_data();
    void updateNotice();

private:
    Translator m_english;
};

void TestOrderRules::statusRules_data() {
    QTest::addColumn<QString>("code");
    // The label sent by the server, expected in the result only when the code has no label of its
    // own.
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("final");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("notice");
    // Every known code is given "Server label" as its fallback, so a row fails if that text is
    // shown in place of the dictionary label. The code also serves as the row name.
    const auto row = [](const char *code, const char *label, bool final, const char *next,
                        const char *notice) {
        QTest::newRow(code) << QString::fromLatin1(code) << QStringLiteral("Server label")
                            << QString::fromUtf8(label) << final << QString::fromLatin1(next)
                            << QString::fromLatin1(notice);
    };
    // This code has a label but no next step of its own, so it gets the default one; EXCEPTION
    // below behaves the same way.
    row("ORDER_CONFIRMED", "Order confirmed", false, "orders.nextDefault", "");
    row("PENDING", "Pending", false, "orders.nextPending", "");
    row("CONTACT_PENDING", "Contacting you", false, "orders.nextContactPending", "");
    row("DISPATCHING", "Arranging team", false, "orders.nextDispatching", "");
    row("TEAM_READY", "Team ready", false, "orders.nextTeamReady", "");
    row("IN_PROGRESS", "In progress", false, "orders.nextInProgress", "");
    row("TARGET_REACHED", "Target reached", false, "orders.nextTargetReached", "");
    row("AWAITING_CONFIRMATION", "Awaiting confirmation", false, "orders.nextAwaitingConfirmation", "");
    // Being final and having a notice are separate rules: COMPLETED is final without a notice,
    // while ISSUE has a notice and is not final.
    row("COMPLETED", "Completed", true, "orders.nextCompleted", "");
    row("ISSUE", "Issue in review", false, "orders.nextIssue", "orders.stateIssue");
    row("AFTER_SALES", "After-sales support", false, "orders.nextAfterSales", "orders.stateAfterSales");
    row("CANCELLED", "Cancelled", true, "orders.nextCancelled", "orders.stateCancelled");
    row("REFUNDED", "Refunded", true, "orders.nextRefunded", "orders.stateRefunded");
    row("EXCEPTION", "Exception", false, "orders.nextDefault", "");
    // A code outside the known set is not an error: the server label is shown, the order counts as
    // open and the next step is the default.
    QTest::newRow("unknown code with a server label")
        << QStringLiteral("ESCALATED") << QStringLiteral("Escalated to a lead")
        << QStringLiteral("Escalated to a lead") << false << QStringLiteral("orders.nextDefault")
        << QString();
    // With nothing better, the code itself is what the customer sees.
    QTest::newRow("unknown code without a server label")
        << QStringLiteral("ESCALATED") << QString() << QStringLiteral("ESCALATED") << false
        << QStringLiteral("orders.nextDefault") << QString();
    // The status here is set but empty, since the QString converts into a filled optional. It must
    // still fall back to the server label.
    QTest::newRow("no status") << QString() << QStringLiteral("Server label")
                               << QStringLiteral("Server label") << false
                               << QStringLiteral("orders.nextDefault") << QString();
}

void TestOrderRules::statusRules() {
    QFETCH(QString, code);
    QFETCH(QString, fallback);
    QFETCH(QString, label);
    QFETCH(bool, final);
    QFETCH(QString, next);
    QFETCH(QString, notice);

    ClientOrder subject = order(QStringLiteral("1"), code);
    subject.statusLabel = fallback;
    QCOMPARE(OrderRules::orderStatusText(subject, m_english), label);
    QCOMPARE(OrderRules::isFinalOrder(subject), final);
    QCOMPARE(OrderRules::nextStepKey(subject), next);
    // The table writes "no notice" as an empty string, so an unset optional is mapped to that
    // before comparing.
    QCOMPARE(OrderRules::stateNoticeKey(subject).value_or(QString()), notice);
    // A result equal to the key would mean no text was found for it, so the table also proves that
    // each expected key has an English text.
    QVERIFY(m_english.translate(next) != next);
    if (!notice.isEmpty())
        QVERIFY(m_english.translate(notice) != notice);
}

void TestOrderRules::primaryActiveOrder_data() {
    QTest::addColumn<QList<ClientOrder>>("orders");
    QTest::addColumn<QStringList>("expected");
    // Rank decides before position: b is running and wins although a comes first in the list.
    QTest::newRow("running over a ready team listed first")
        << QList{order("a", QStringLiteral("TEAM_READY")), order("b", QStringLiteral("IN_PROGRESS"))}
        << QStringList{QStringLiteral("b")};
    QTest::newRow("awaiting confirmation over a ready team")
        << QList{order("a", QStringLiteral("TEAM_READY")),
                 order("b", QStringLiteral("AWAITING_CONFIRMATION"))}
        << QStringList{QStringLiteral("b")};
    // With equal rank the earlier order wins, so the choice is stable for a given list.
    QTest::newRow("first of the same rank")
        << QList{order("a", QStringLiteral("IN_PROGRESS")), order("b", QStringLiteral("IN_PROGRESS"))}
        << QStringList{QStringLiteral("a")};
    // The completed order is passed over even though it comes first, and b is picked ahead of c.
    QTest::newRow("issue and after-sales stay active")
        << QList{order("a", QStringLiteral("COMPLETED")), order("b", QStringLiteral("AFTER_SALES")),
                 order("c", QStringLiteral("ISSUE"))}
        << QStringList{QStringLiteral("b")};
    // ESCALATED is not a known code, yet it is not final either, so it can still be the primary
    // order.
    QTest::newRow("an unknown code is active")
        << QList{order("a", QStringLiteral("REFUNDED")), order("b", QStringLiteral("ESCALATED"))}
        << QStringList{QStringLiteral("b")};
    // When all orders are final there is no primary order, the same result as for an empty list.
    QTest::newRow("only final orders")
        << QList{order("a", QStringLiteral("COMPLETED")), order("b", QStringLiteral("CANCELLED")),
                 order("c", QStringLiteral("REFUNDED"))}
        << QStringList{};
    QTest::newRow("no orders") << QList<ClientOrder>{} << QStringList{};
}

void TestOrderRules::primaryActiveOrder() {
    QFETCH(QList<ClientOrder>, orders);
    QFETCH(QStringList, expected);
    QCOMPARE(idsOf(OrderRules::primaryActiveOrder(orders)), expected);
}

void TestOrderRules::inService_data() {
    const QString started = QStringLiteral("2026-12-01T10:00:00Z");
    QTest::addColumn<QList<ClientOrder>>("orders");
    QTest::addColumn<bool>("expected");
    // These three codes count as in service by themselves; none of the orders has a start time.
    for (const char *code : {"IN_PROGRESS", "TARGET_REACHED", "AWAITING_CONFIRMATION"})
        QTest::newRow(code) << QList{order("a", QString::fromLatin1(code))} << true;
    // TEAM_READY alone is not enough. The same status with a start time, in the next row, is in
    // service.
    QTest::newRow("team ready, not started") << QList{order("a", QStringLiteral("TEAM_READY"))} << false;
    QTest::newRow("team ready, started") << QList{order("a", QStringLiteral("TEAM_READY"), started)} << true;
    QTest::newRow("issue, started") << QList{order("a", QStringLiteral("ISSUE"), started)} << true;
    // A start time does not help here, unlike for ISSUE just above, although both statuses are
    // still active.
    QTest::newRow("after-sales, started")
        << QList{order("a", QStringLiteral("AFTER_SALES"), started)} << false;
    QTest::newRow("final orders, started") << QList{order("a", QStringLiteral("COMPLETED"), started),
                                                    order("b", QStringLiteral("CANCELLED"), started),
                                                    order("c", QStringLiteral("REFUNDED"), started)}
                                           << false;
    // The start time is set but holds an empty text, so a rule that only asked whether the
    // optional has a value would fail this row.
    QTest::newRow("an empty start time is no start")
        << QList{order("a", QStringLiteral("PENDING"), QString())} << false;
    // With no status at all, the service status decides.
    ClientOrder serviceOnly = order("a", std::nullopt);
    serviceOnly.serviceStatus = QStringLiteral("IN_PROGRESS");
    QTest::newRow("service status when the status is absent") << QList{serviceOnly} << true;
    // As soon as a status is present it decides alone: PENDING without a start time is not in
    // service, whatever the service status says.
    ClientOrder statusWins = order("a", QStringLiteral("PENDING"));
    statusWins.serviceStatus = QStringLiteral("IN_PROGRESS");
    QTest::newRow("the status over the service status") << QList{statusWins} << false;
    // One matching order is enough, and the completed order before it must not end the search.
    QTest::newRow("one of several") << QList{order("a", QStringLiteral("COMPLETED")),
                                             order("b", QStringLiteral("TARGET_REACHED"))}
                                    << true;
}

void TestOrderRules::inService() {
    QFETCH(QList<ClientOrder>, orders);
    QFETCH(bool, expected);
    QCOMPARE(OrderRules::isInService(orders), expected);
}

// Both checks compare exact lower-case text, so "Ready" and "ONLINE" are rejected just like an
// empty value. The braces fill name, status and presence in that order.
void TestOrderRules::members() {
    for (const char *status : {"ready", "accepted", "completed"})
        QVERIFY(OrderRules::isMemberReady({QStringLiteral("Ana"), QString::fromLatin1(status), {}}));
    for (const char *status : {"assigned", "", "Ready"})
        QVERIFY(!OrderRules::isMemberReady({QStringLiteral("Ana"), QString::fromLatin1(status), {}}));
    // The status is left empty to show that being online depends on presence alone.
    QVERIFY(OrderRules::isMemberOnline({QStringLiteral("Ana"), {}, QStringLiteral("online")}));
    for (const char *presence : {"away", "", "ONLINE"})
        QVERIFY(!OrderRules::isMemberOnline({QStringLiteral("Ana"), {}, QString::fromLatin1(presence)}));
}

// Team chat is closed while support is open, so reading the wrong flag for a channel would fail.
void TestOrderRules::chatPolicy() {
    ClientOrder subject = order("a", QStringLiteral("IN_PROGRESS"));
    subject.teamChatWritable = false;
    subject.teamChatWritableUntil = QStringLiteral("2026-12-20T00:00:00Z");
    subject.teamChatReadOnlyReason = QStringLiteral("TEAM_CHAT_NO_ACTIVE_TEAM");
    subject.supportAvailable = true;
    // The team policy takes over the end time and the reason together with the flag. The
    // parentheses protect the commas in the braces from the macro.
    QCOMPARE(OrderRules::chatPolicyFromOrder(subject, QStringLiteral("team")),
             (ChatPolicy{false, subject.teamChatWritableUntil, subject.teamChatReadOnlyReason}));
    // The order does carry an end time and a reason, but they belong to team chat and must not
    // leak into the support policy.
    QCOMPARE(OrderRules::chatPolicyFromOrder(subject, QStringLiteral("support")),
             (ChatPolicy{true, std::nullopt, std::nullopt}));
}

void TestOrderRules::updateNotice_data() {
    QTest::addColumn<std::optional<ClientOrder>>("previous");
    QTest::addColumn<ClientOrder>("current");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("params");

    // The baseline for the rows below: team ready, 30 percent and one member. Each variant is a
    // copy that changes only what its row is about.
    ClientOrder before = order("7", QStringLiteral("TEAM_READY"));
    before.progressPercent = 30;
    before.team = {{QStringLiteral("Ana"), QStringLiteral("ready"), QStringLiteral("online")}};

    // Status and team both change, and only the status is reported, with its translated label as
    // the parameter.
    ClientOrder moved = before;
    moved.status = QStringLiteral("IN_PROGRESS");
    moved.team.append({QStringLiteral("Bo"), QStringLiteral("ready"), QStringLiteral("online")});
    QTest::newRow("status and team: status")
        << std::optional(before) << moved << QStringLiteral("notifications.orderStatusBody")
        << QVariantMap{{QStringLiteral("status"), QStringLiteral("In progress")}};
    // Without a previous order there is nothing to compare, so the current status is announced.
    QTest::newRow("first seen: status")
        << std::optional<ClientOrder>() << before << QStringLiteral("notifications.orderStatusBody")
        << QVariantMap{{QStringLiteral("status"), QStringLiteral("Team ready")}};
    // The team grows from one member to two and progress goes from 30 to 40. The team change wins,
    // and the count is the new size, 2.
    ClientOrder grown = before;
    grown.team.append({QStringLiteral("Bo"), QStringLiteral("ready"), QStringLiteral("online")});
    grown.progressPercent = 40;
    QTest::newRow("team and progress: team")
        << std::optional(before) << grown << QStringLiteral("notifications.teamUpdatedBody")
        << QVariantMap{{QStringLiteral("count"), 2}};
    ClientOrder ahead = before;
    ahead.progressPercent = 40;
    QTest::newRow("progress 30 to 40")
        << std::optional(before) << ahead << QStringLiteral("notifications.progressBody")
        << QVariantMap{{QStringLiteral("progress"), 40.0}};
    // Progress is reported only when it rises; a drop gives no notice, which the table writes as
    // an empty key.
    QTest::newRow("progress 40 to 30") << std::optional(ahead) << before << QString() << QVariantMap{};
    QTest::newRow("nothing changed") << std::optional(before) << before << QString() << QVariantMap{};
}

void TestOrderRules::updateNotice() {
    QFETCH(std::optional<ClientOrder>, previous);
    QFETCH(ClientOrder, current);
    QFETCH(QString, key);
    QFETCH(QVariantMap, params);

    const std::optional<OrderUpdateBody> body = OrderRules::orderUpdateNotice(previous, current, m_english);
    // An empty key means no notice is expected. A mismatch ends the test here, and the return
    // below covers the case where both sides agree on none, so body is only read when it holds a
    // value.
    QCOMPARE(body.has_value(), !key.isEmpty());
    if (!body)
        return;
    QCOMPARE(body->key, key);
    QCOMPARE(body->params, params);
}

QTEST_GUILESS_MAIN(TestOrderRules)
#include "tst_orderrules.moc"
