#include "async/AbortController.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/TaskOutcome.h"

#include <QTest>
#include <QTimer>

using namespace quolm;
using namespace quolm;
using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> awaitAbort(AbortSignal signal) {
    co_return co_await signal;
}

} // namespace

class AbortControllerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void abortCarriesTheFirstReason() {
        AbortController controller;
        const AbortSignal signal = controller.signal();
        QVERIFY(!signal.aborted());
        signal.throwIfAborted();

        controller.abort(QStringLiteral("SIGN_OUT"));
        controller.abort(QStringLiteral("LATER"));
        QVERIFY(signal.aborted());
        QCOMPARE(signal.reason(), QStringLiteral("SIGN_OUT"));
        try {
            signal.throwIfAborted();
            QFAIL("an aborted signal must raise");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("SIGN_OUT"));
        }

        AbortController plain;
        plain.abort();
        QCOMPARE(plain.signal().reason(), QStringLiteral("ABORTED"));
        QVERIFY(!AbortSignal().aborted());
    }

    void callbacksRunOnceWhileSubscribed() {
        AbortController controller;
        QStringList calls;
        auto kept = controller.signal().onAbort(
            [&](const QString &reason) { calls << QStringLiteral("kept:") + reason; });
        auto dropped =
            controller.signal().onAbort([&](const QString &) { calls << QStringLiteral("dropped"); });
        dropped.reset();
        controller.abort(QStringLiteral("X"));
        controller.abort(QStringLiteral("Y"));
        QCOMPARE(calls, QStringList{QStringLiteral("kept:X")});

        // Subscribing late still hears about the abort, at once.
        auto late = controller.signal().onAbort(
            [&](const QString &reason) { calls << QStringLiteral("late:") + reason; });
        QCOMPARE(calls.last(), QStringLiteral("late:X"));
    }

    void callbackMayDropAnotherSubscription() {
        AbortController controller;
        int secondCalls = 0;
        AbortSubscription second;
        auto first = controller.signal().onAbort([&](const QString &) { second.reset(); });
        second = controller.signal().onAbort([&](const QString &) { ++secondCalls; });
        controller.abort();
        QCOMPARE(secondCalls, 0);
    }

    void childFollowsAnyParent_data() {
        QTest::addColumn<int>("abortingParent");
        QTest::newRow("first parent") << 0;
        QTest::newRow("second parent") << 1;
    }
    void childFollowsAnyParent() {
        QFETCH(int, abortingParent);
        AbortController parents[2];
        AbortController child({parents[0].signal(), parents[1].signal()});
        parents[abortingParent].abort(QStringLiteral("PARENT_%1").arg(abortingParent));
        QVERIFY(child.aborted());
        QCOMPARE(child.signal().reason(), QStringLiteral("PARENT_%1").arg(abortingParent));
        QVERIFY(!parents[1 - abortingParent].aborted());
    }

    void childAbortLeavesParentsAlone() {
        AbortController parent;
        AbortController child({parent.signal()});
        child.abort(QStringLiteral("CHILD"));
        QVERIFY(!parent.aborted());
        parent.abort(QStringLiteral("PARENT"));
        QCOMPARE(child.signal().reason(), QStringLiteral("CHILD"));
    }

    void childOfAnAbortedParentStartsAborted() {
        AbortController parent;
        parent.abort(QStringLiteral("GONE"));
        AbortController child({AbortSignal(), parent.signal()});
        QCOMPARE(child.signal().reason(), QStringLiteral("GONE"));
    }

    void abortsAfterTheDelay() {
        AbortController controller;
        controller.abortAfter(10ms, QStringLiteral("REQUEST_TIMEOUT"));
        QVERIFY(!controller.aborted());
        QTRY_VERIFY(controller.aborted());
        QCOMPARE(controller.signal().reason(), QStringLiteral("REQUEST_TIMEOUT"));

        const AbortSignal timed = AbortSignal::timeout(10ms, QStringLiteral("CAPTION_TICKET_ABORTED"));
        QTRY_VERIFY(timed.aborted());
        QCOMPARE(timed.reason(), QStringLiteral("CAPTION_TICKET_ABORTED"));
    }

    void earlierAbortWinsOverTheTimer() {
        AbortController controller;
        controller.abortAfter(10ms, QStringLiteral("REQUEST_TIMEOUT"));
        controller.abort(QStringLiteral("SIGN_OUT"));
        // Let the timer's moment pass: nothing may change the first reason.
        const AbortSignal later = AbortSignal::timeout(40ms, QStringLiteral("LATER"));
        QTRY_VERIFY(later.aborted());
        QCOMPARE(controller.signal().reason(), QStringLiteral("SIGN_OUT"));
    }

    void awaitingResumesOnAbort() {
        AbortController controller;
        test::TaskOutcome<QString> waiting(awaitAbort(controller.signal()));
        QVERIFY(!waiting.done());
        QTimer::singleShot(0, [controller]() mutable { controller.abort(QStringLiteral("STOP")); });
        QTRY_VERIFY(waiting.done());
        QCOMPARE(waiting.value(), QStringLiteral("STOP"));

        // An already aborted signal does not suspend at all.
        test::TaskOutcome<QString> immediate(awaitAbort(controller.signal()));
        QVERIFY(immediate.done());
        QCOMPARE(immediate.value(), QStringLiteral("STOP"));
    }

    void twoWaitersBothResume() {
        AbortController controller;
        test::TaskOutcome<QString> first(awaitAbort(controller.signal()));
        test::TaskOutcome<QString> second(awaitAbort(controller.signal()));
        controller.abort(QStringLiteral("BOTH"));
        QVERIFY(first.done() && second.done());
        QCOMPARE(second.value(), QStringLiteral("BOTH"));
    }
};

QTEST_GUILESS_MAIN(AbortControllerTest)
#include "tst_abortcontroller.moc"
