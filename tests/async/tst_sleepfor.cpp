#include "async/AbortController.h"
#include "async/SleepFor.h"
#include "harness/AwaitTask.h"
#include "support/TaskOutcome.h"

#include <QTest>
#include <QTimer>

using namespace quolm;
using namespace quolm;
using namespace std::chrono_literals;

class SleepForTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsAfterTheDelay() {
        test::TaskOutcome<void> sleeping(sleepFor(1ms));
        QVERIFY(!sleeping.done());
        QTRY_VERIFY(sleeping.done());
        QVERIFY(!sleeping.failed());
    }

    void abortEndsTheSleepEarly() {
        AbortController controller;
        test::TaskOutcome<void> sleeping(sleepFor(std::chrono::hours(1), controller.signal()));
        QTimer::singleShot(0, [controller]() mutable { controller.abort(QStringLiteral("SIGN_OUT")); });
        QTRY_VERIFY(sleeping.done());
        QCOMPARE(sleeping.failureCode(), QStringLiteral("SIGN_OUT"));
    }

    void alreadyAbortedFailsAtOnce() {
        AbortController controller;
        controller.abort(QStringLiteral("STOPPED"));
        test::TaskOutcome<void> sleeping(sleepFor(std::chrono::hours(1), controller.signal()));
        QVERIFY(sleeping.done());
        QCOMPARE(sleeping.failureCode(), QStringLiteral("STOPPED"));
    }
};

QTEST_GUILESS_MAIN(SleepForTest)
#include "tst_sleepfor.moc"
