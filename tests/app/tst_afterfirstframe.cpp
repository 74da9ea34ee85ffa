#include "app/AfterFirstFrame.h"
#include "app/FirstPaintWatch.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <memory>

using namespace quolm::app;
using namespace std::chrono_literals;

// Start-up work that waits for the main window's first frame: it must run
// once and after that frame, still run when no frame ever comes, and never
// run for a window that went away.
class TestAfterFirstFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsOnceAfterTheFirstFrame() {
        QWidget window;
        window.resize(200, 100);
        QSignalSpy painted(new FirstPaintWatch(window), &FirstPaintWatch::painting);
        int runs = 0;
        int paintsBeforeWork = -1;
        // A fallback far beyond the test's wait: only the frame may start it.
        new AfterFirstFrame(
            window,
            [&] {
                ++runs;
                paintsBeforeWork = int(painted.size());
            },
            1h);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);

        window.show();
        QTRY_COMPARE(runs, 1);
        QCOMPARE(paintsBeforeWork, 1);
        window.update();
        window.hide();
        window.show();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
        QVERIFY(window.findChildren<AfterFirstFrame *>().isEmpty());
    }

    void aWindowNeverPaintedGetsTheWorkAfterTheFallback() {
        QWidget window;
        int runs = 0;
        new AfterFirstFrame(
            window, [&] { ++runs; }, 20ms);
        QTRY_COMPARE(runs, 1);
        // A frame after the fallback starts nothing again.
        window.show();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void aWindowGoneFirstRunsNothing() {
        auto window = std::make_unique<QWidget>();
        int runs = 0;
        new AfterFirstFrame(
            *window, [&] { ++runs; }, 20ms);
        window->show();
        window.reset();
        QTest::qWait(60);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestAfterFirstFrame)
#include "tst_afterfirstframe.moc"
