#include "async/AbortController.h"
#include "async/KeyedSingleFlight.h"
#include "async/SharedResult.h"
#include "async/SingleFlight.h"
#include "common/Failure.h"
#include "support/TaskOutcome.h"

#include <QTest>

using namespace quolm;
using namespace quolm;

namespace {

// Counts its starts and finishes with whatever the test settles `outcome`
// with, so two callers can be in one flight at the same time.
struct CountedOperation {
    int *starts;
    SharedResult<QString> outcome;

    QCoro::Task<QString> operator()() const {
        ++*starts;
        co_return co_await outcome;
    }
};

} // namespace

class SingleFlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callersShareTheRunningFlight() {
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation operation{&starts, {}};
        test::TaskOutcome<QString> first(flight.run(operation));
        test::TaskOutcome<QString> second(flight.run(operation));
        QCOMPARE(starts, 1);
        QVERIFY(flight.running());

        operation.outcome.resolve(QStringLiteral("access-token"));
        QCOMPARE(first.value(), QStringLiteral("access-token"));
        QCOMPARE(second.value(), QStringLiteral("access-token"));
        QVERIFY(!flight.running());
    }

    void failureReachesEveryWaiter() {
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation operation{&starts, {}};
        test::TaskOutcome<QString> first(flight.run(operation));
        test::TaskOutcome<QString> second(flight.run(operation));
        operation.outcome.reject(
            std::make_exception_ptr(Failure(QStringLiteral("SESSION_SERVER_UNAVAILABLE"))));
        QCOMPARE(first.failureCode(), QStringLiteral("SESSION_SERVER_UNAVAILABLE"));
        QCOMPARE(second.failureCode(), QStringLiteral("SESSION_SERVER_UNAVAILABLE"));
    }

    void callAfterTheEndStartsANewFlight() {
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation firstRun{&starts, {}};
        test::TaskOutcome<QString> first(flight.run(firstRun));
        firstRun.outcome.resolve(QStringLiteral("one"));

        CountedOperation secondRun{&starts, {}};
        test::TaskOutcome<QString> second(flight.run(secondRun));
        QCOMPARE(starts, 2);
        QVERIFY(!second.done());
        secondRun.outcome.resolve(QStringLiteral("two"));
        QCOMPARE(second.value(), QStringLiteral("two"));
    }

    // A forgotten flight still answers its own waiters, and its end leaves
    // the flight started after it alone.
    void forgottenFlightEndsOnlyForItsOwnWaiters() {
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation old{&starts, {}};
        test::TaskOutcome<QString> before(flight.run(old));
        flight.forget();
        QVERIFY(!flight.running());

        CountedOperation fresh{&starts, {}};
        test::TaskOutcome<QString> after(flight.run(fresh));
        QCOMPARE(starts, 2);
        old.outcome.resolve(QStringLiteral("old-identity"));
        QCOMPARE(before.value(), QStringLiteral("old-identity"));
        QVERIFY(flight.running());
        test::TaskOutcome<QString> joined(flight.run(fresh));
        QCOMPARE(starts, 2);
        fresh.outcome.resolve(QStringLiteral("new-identity"));
        QCOMPARE(after.value(), QStringLiteral("new-identity"));
        QCOMPARE(joined.value(), QStringLiteral("new-identity"));
    }

    void waiterJoiningFromTheResultStartsAFreshFlight() {
        // A waiter that calls again as soon as it has its answer must not be
        // handed the flight that just ended.
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation firstRun{&starts, {}};
        CountedOperation secondRun{&starts, {}};
        std::optional<test::TaskOutcome<QString>> again;
        auto caller = [&]() -> QCoro::Task<QString> {
            const QString value = co_await flight.run(firstRun);
            again.emplace(flight.run(secondRun));
            co_return value;
        };
        test::TaskOutcome<QString> first(caller());
        firstRun.outcome.resolve(QStringLiteral("one"));
        QCOMPARE(first.value(), QStringLiteral("one"));
        QCOMPARE(starts, 2);
        QVERIFY(!again->done());
        secondRun.outcome.resolve(QStringLiteral("two"));
        QCOMPARE(again->value(), QStringLiteral("two"));
    }

    void abandonedWaitLeavesTheFlightRunning() {
        SingleFlight<QString> flight;
        int starts = 0;
        CountedOperation operation{&starts, {}};
        AbortController controller;
        test::TaskOutcome<QString> leaving(flight.run(operation, controller.signal()));
        test::TaskOutcome<QString> staying(flight.run(operation));
        controller.abort(QStringLiteral("AUTH_FLOW_CANCELLED"));
        QCOMPARE(leaving.failureCode(), QStringLiteral("AUTH_FLOW_CANCELLED"));
        QVERIFY(flight.running());
        operation.outcome.resolve(QStringLiteral("token"));
        QCOMPARE(staying.value(), QStringLiteral("token"));
    }

    void operationThatNeverSuspends() {
        SingleFlight<int> flight;
        int starts = 0;
        auto immediate = [&starts]() -> QCoro::Task<int> { co_return ++starts; };
        test::TaskOutcome<int> first(flight.run(immediate));
        test::TaskOutcome<int> second(flight.run(immediate));
        QCOMPARE(first.value(), 1);
        QCOMPARE(second.value(), 2);
    }

    void keyedFlightsShareOnlyWithinAKey() {
        KeyedSingleFlight<QString, QString> flights;
        int startsA = 0;
        int startsB = 0;
        CountedOperation deviceA{&startsA, {}};
        CountedOperation deviceB{&startsB, {}};
        test::TaskOutcome<QString> a1(flights.run(QStringLiteral("code-a"), deviceA));
        test::TaskOutcome<QString> a2(flights.run(QStringLiteral("code-a"), deviceA));
        test::TaskOutcome<QString> b1(flights.run(QStringLiteral("code-b"), deviceB));
        QCOMPARE(startsA, 1);
        QCOMPARE(startsB, 1);

        deviceB.outcome.reject(std::make_exception_ptr(Failure(QStringLiteral("DEVICE_AUTH_EXPIRED"))));
        QCOMPARE(b1.failureCode(), QStringLiteral("DEVICE_AUTH_EXPIRED"));
        QVERIFY(!a1.done());
        QVERIFY(flights.running(QStringLiteral("code-a")));
        QVERIFY(!flights.running(QStringLiteral("code-b")));

        deviceA.outcome.resolve(QStringLiteral("tokens"));
        QCOMPARE(a1.value(), QStringLiteral("tokens"));
        QCOMPARE(a2.value(), QStringLiteral("tokens"));
        QVERIFY(!flights.running(QStringLiteral("code-a")));

        CountedOperation retry{&startsA, {}};
        test::TaskOutcome<QString> a3(flights.run(QStringLiteral("code-a"), retry));
        QCOMPARE(startsA, 2);
        QVERIFY(!a3.done());
        retry.outcome.resolve(QStringLiteral("again"));
        QCOMPARE(a3.value(), QStringLiteral("again"));
    }
};

QTEST_GUILESS_MAIN(SingleFlightTest)
#include "tst_singleflight.moc"
