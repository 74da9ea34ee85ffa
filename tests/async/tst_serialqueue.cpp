#include "async/AbortController.h"
#include "async/SerialQueue.h"
#include "async/SharedResult.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/TaskOutcome.h"

#include <QTest>

using namespace quolm;
using namespace quolm;

namespace {

// An operation that logs its start and end and finishes only when its gate
// opens, so a test decides the order in which things complete.
struct GatedStep {
    QStringList *log;
    QString name;
    SharedResult<void> gate;

    QCoro::Task<QString> operator()() const {
        *log << name + QStringLiteral(" start");
        co_await gate;
        *log << name + QStringLiteral(" end");
        co_return name;
    }
};

QCoro::Task<int> failWith(QString code) {
    throw Failure(code);
    co_return 0;
}

} // namespace

class SerialQueueTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsOneAfterAnotherInOrder() {
        SerialQueue queue;
        QStringList log;
        GatedStep first{&log, QStringLiteral("a"), {}};
        GatedStep second{&log, QStringLiteral("b"), {}};
        GatedStep third{&log, QStringLiteral("c"), {}};
        test::TaskOutcome<QString> a(queue.run(first));
        test::TaskOutcome<QString> b(queue.run(second));
        test::TaskOutcome<QString> c(queue.run(third));
        QCOMPARE(log, QStringList{QStringLiteral("a start")});
        QVERIFY(queue.busy());

        // Opening a later gate first changes nothing: b has not started.
        third.gate.resolve();
        second.gate.resolve();
        QCOMPARE(log, QStringList{QStringLiteral("a start")});

        first.gate.resolve();
        QCOMPARE(log,
                 (QStringList{QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"),
                              QStringLiteral("b end"), QStringLiteral("c start"), QStringLiteral("c end")}));
        QCOMPARE(a.value(), QStringLiteral("a"));
        QCOMPARE(c.value(), QStringLiteral("c"));
        QVERIFY(!queue.busy());
    }

    void failureStaysWithItsCaller() {
        SerialQueue queue;
        QStringList log;
        GatedStep gated{&log, QStringLiteral("a"), {}};
        test::TaskOutcome<QString> first(queue.run(gated));
        test::TaskOutcome<int> failing(
            queue.run([] { return failWith(QStringLiteral("KEYRING_WRITE_FAILED")); }));
        test::TaskOutcome<int> after(queue.run([]() -> QCoro::Task<int> { co_return 7; }));
        gated.gate.resolve();

        QCOMPARE(failing.failureCode(), QStringLiteral("KEYRING_WRITE_FAILED"));
        QVERIFY(after.done());
        QCOMPARE(after.value(), 7);
    }

    void abandonedWaitKeepsTheQueuedCall() {
        SerialQueue queue;
        QStringList log;
        GatedStep blocker{&log, QStringLiteral("a"), {}};
        GatedStep abandoned{&log, QStringLiteral("b"), {}};
        GatedStep next{&log, QStringLiteral("c"), {}};
        AbortController controller;
        test::TaskOutcome<QString> a(queue.run(blocker));
        test::TaskOutcome<QString> b(queue.run(abandoned, controller.signal()));
        test::TaskOutcome<QString> c(queue.run(next));

        controller.abort(QStringLiteral("SIGN_OUT_TIMEOUT"));
        QCOMPARE(b.failureCode(), QStringLiteral("SIGN_OUT_TIMEOUT"));
        QCOMPARE(log, QStringList{QStringLiteral("a start")});

        // The abandoned call still runs in its place, before c.
        blocker.gate.resolve();
        QCOMPARE(log.last(), QStringLiteral("b start"));
        abandoned.gate.resolve();
        next.gate.resolve();
        QCOMPARE(log,
                 (QStringList{QStringLiteral("a start"), QStringLiteral("a end"), QStringLiteral("b start"),
                              QStringLiteral("b end"), QStringLiteral("c start"), QStringLiteral("c end")}));
        QCOMPARE(c.value(), QStringLiteral("c"));
    }

    void voidOperationsQueueToo() {
        SerialQueue queue;
        int runs = 0;
        auto step = [&runs]() -> QCoro::Task<> {
            ++runs;
            co_return;
        };
        test::awaitTask(queue.run(step));
        test::awaitTask(queue.run(step));
        QCOMPARE(runs, 2);
    }
};

QTEST_GUILESS_MAIN(SerialQueueTest)
#include "tst_serialqueue.moc"
