// The overlay window operations against a window service whose monitors,
// scales and failures the test chooses.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "native/voice_overlay/OverlayController.h"
#include "native/voice_overlay/OverlayState.h"
#include "support/FakeWindowService.h"

#include <QTest>

using namespace quolm;
using namespace quolm::overlay;
using platform::Monitor;

Q_DECLARE_METATYPE(std::optional<Monitor>)

namespace {

struct Fixture {
    OverlayState state;
    test::FakeWindowService windows;
    QStringList events; // target labels, in delivery order
    QList<QJsonValue> payloads;
    OverlayController controller{
        state, windows, [this](const QString &label, const QString &event, const QJsonValue &payload) {
            QCOMPARE(event, QStringLiteral("quolm-voice-overlay-state"));
            events << label;
            payloads << payload;
        }};

    explicit Fixture(std::optional<Monitor> mainMonitor = Monitor{{0, 0}, {1920, 1080}, 1.0}) {
        windows.addWindow(labels::main, mainMonitor);
        windows.setDefaultMonitor(mainMonitor);
    }

    OverlaySnapshot open() { return test::awaitTask(controller.openOverlay(labels::main)); }
    test::FakeWindowService::Window &captions() { return windows.window(labels::voiceCaptions); }
    test::FakeWindowService::Window &controls() { return windows.window(labels::voiceControls); }
};

QString failureOf(const std::function<void()> &operation) {
    try {
        operation();
    } catch (...) {
        return currentFailureCode();
    }
    return {};
}

} // namespace

class TestOverlayController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstOpenPlacesOnTheMainMonitor_data();
    void firstOpenPlacesOnTheMainMonitor();
    void reopeningKeepsOrResetsThePlace();
    void createdWindowsHaveTheOverlayShape();
    void gameModePlacesTheControls_data();
    void gameModePlacesTheControls();
    void gameModeFailureReturnsToNormalMode_data();
    void gameModeFailureReturnsToNormalMode();
    void normalModeFromGameShowsTheMainWindow();
    void refusals();
    void eachChangeReachesEveryExistingWindowOnce();
};

void TestOverlayController::firstOpenPlacesOnTheMainMonitor_data() {
    QTest::addColumn<std::optional<Monitor>>("monitor");
    QTest::addColumn<std::optional<QPointF>>("captions");
    QTest::addColumn<std::optional<QPointF>>("controls");

    QTest::newRow("1920x1080 at scale 1")
        << std::optional(Monitor{{0, 0}, {1920, 1080}, 1.0}) << std::optional(QPointF(660, 740))
        << std::optional(QPointF(846, 686));
    QTest::newRow("1920x1080 at scale 1.5")
        << std::optional(Monitor{{0, 0}, {1920, 1080}, 1.5}) << std::optional(QPointF(340, 380))
        << std::optional(QPointF(526, 326));
    // 400 logical pixels wide, right of a 1920-pixel monitor.
    QTest::newRow("narrower than the captions window")
        << std::optional(Monitor{{1920, 0}, {800, 1200}, 2.0}) << std::optional(QPointF(960, 260))
        << std::optional(QPointF(1146, 206));
    QTest::newRow("no monitor keeps the places")
        << std::optional<Monitor>() << std::optional<QPointF>() << std::optional<QPointF>();
}

void TestOverlayController::firstOpenPlacesOnTheMainMonitor() {
    QFETCH(std::optional<Monitor>, monitor);
    QFETCH(std::optional<QPointF>, captions);
    QFETCH(std::optional<QPointF>, controls);

    Fixture f(monitor);
    const OverlaySnapshot opened = f.open();
    QVERIFY(opened.open);
    QVERIFY(!opened.game);
    QCOMPARE(f.captions().logicalPosition, captions);
    QCOMPARE(f.controls().logicalPosition, controls);
    QVERIFY(f.captions().visible);
    QVERIFY(!f.controls().visible);
}

void TestOverlayController::reopeningKeepsOrResetsThePlace() {
    Fixture f;
    f.open();
    // The user drags the captions window elsewhere.
    f.captions().logicalPosition = QPointF(12, 34);

    f.open();
    QCOMPARE(f.captions().logicalPosition, std::optional(QPointF(12, 34)));
    QCOMPARE(f.windows.created, 2);

    f.controller.hideOverlay();
    QVERIFY(!f.captions().visible);
    f.open();
    QCOMPARE(f.captions().logicalPosition, std::optional(QPointF(660, 740)));
    QCOMPARE(f.controls().logicalPosition, std::optional(QPointF(846, 686)));
    QCOMPARE(f.windows.created, 2);
}

void TestOverlayController::createdWindowsHaveTheOverlayShape() {
    Fixture f;
    f.open();
    const platform::WindowAttributes captions = f.captions().attributes;
    QCOMPARE(captions.title, QStringLiteral("Quolm Voice Captions"));
    QCOMPARE(captions.overlayKind, QStringLiteral("captions"));
    QCOMPARE(captions.size, QSize(600, 280));
    QCOMPARE(captions.minimumSize, QSize(360, 200));
    QVERIFY(captions.resizable);
    const platform::WindowAttributes controls = f.controls().attributes;
    QCOMPARE(controls.title, QStringLiteral("Quolm · Return to normal mode"));
    QCOMPARE(controls.overlayKind, QStringLiteral("controls"));
    QCOMPARE(controls.size, QSize(228, 48));
    QCOMPARE(controls.minimumSize, QSize(228, 48));
    QVERIFY(!controls.resizable);
    for (const platform::WindowAttributes &window : {captions, controls}) {
        QVERIFY(!window.decorations && !window.shadow && window.transparent && window.alwaysOnTop);
        QVERIFY(!window.inTaskbar && !window.visible && !window.focused);
    }
    // Captions first, then controls.
    QCOMPARE(f.windows.calls.filter(QStringLiteral("create ")),
             (QStringList{"create voice-captions", "create voice-controls"}));
}

void TestOverlayController::gameModePlacesTheControls_data() {
    QTest::addColumn<std::optional<Monitor>>("monitor");
    QTest::addColumn<QPoint>("captions");
    QTest::addColumn<QPoint>("controls");

    const std::optional<Monitor> fullHd = Monitor{{0, 0}, {1920, 1080}, 1.0};
    QTest::newRow("above the captions") << fullHd << QPoint(660, 740) << QPoint(660, 686);
    QTest::newRow("20 px below the monitor top") << fullHd << QPoint(500, 20) << QPoint(500, 0);
    QTest::newRow("kept above the bottom edge") << fullHd << QPoint(100, 1075) << QPoint(100, 1020);
    QTest::newRow("left of the monitor") << fullHd << QPoint(-300, 500) << QPoint(0, 446);
    // 54 × 1.5 = 81 up; 228 × 1.5 = 342 and 60 × 1.5 = 90 kept free.
    QTest::newRow("scale 1.5 at the right edge")
        << std::optional(Monitor{{0, 0}, {2880, 1620}, 1.5}) << QPoint(2800, 1600) << QPoint(2538, 1519);
    // 54 × 1.25 = 67.5 truncates to 67.
    QTest::newRow("scale 1.25 truncates")
        << std::optional(Monitor{{1920, 0}, {2400, 1350}, 1.25}) << QPoint(2000, 700) << QPoint(2000, 633);
    QTest::newRow("no monitor") << std::optional<Monitor>() << QPoint(-50, -50) << QPoint(-50, -50);
}

void TestOverlayController::gameModePlacesTheControls() {
    QFETCH(std::optional<Monitor>, monitor);
    QFETCH(QPoint, captions);
    QFETCH(QPoint, controls);

    Fixture f(monitor);
    f.open();
    f.captions().physicalPosition = captions;
    const OverlaySnapshot game = f.controller.enterGameMode();

    QVERIFY(game.game && game.open);
    QCOMPARE(f.controls().physicalPosition, controls);
    QVERIFY(f.controls().visible && !f.controls().focusable);
    QVERIFY(f.captions().visible && f.captions().ignoresMouse);
    QVERIFY(!f.captions().focusable && !f.captions().resizable);
    QVERIFY(f.windows.window(labels::main).minimised);
}

void TestOverlayController::gameModeFailureReturnsToNormalMode_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("label");
    QTest::newRow("monitor query") << "currentMonitor" << labels::voiceCaptions;
    QTest::newRow("placing the controls") << "setPhysicalPosition" << labels::voiceControls;
    QTest::newRow("click-through") << "setIgnoreMouseEvents" << labels::voiceCaptions;
}

void TestOverlayController::gameModeFailureReturnsToNormalMode() {
    QFETCH(QString, operation);
    QFETCH(QString, label);

    Fixture f;
    f.open();
    f.windows.window(labels::main).minimised = true;
    f.windows.failNext(operation, label, QStringLiteral("the window system said no"));
    QCOMPARE(failureOf([&] { f.controller.enterGameMode(); }), QStringLiteral("the window system said no"));

    QVERIFY(!f.captions().ignoresMouse && f.captions().focusable && f.captions().resizable);
    QVERIFY(!f.controls().visible);
    QVERIFY(!f.windows.window(labels::main).minimised);
    QVERIFY(!f.state.snapshot().game);
    QVERIFY(f.state.snapshot().open);
}

void TestOverlayController::normalModeFromGameShowsTheMainWindow() {
    Fixture f;
    f.open();
    f.controller.enterGameMode();
    f.windows.calls.clear();

    const OverlaySnapshot normal = f.controller.enterNormalMode(true);
    QVERIFY(!normal.game && normal.open);
    QVERIFY(!f.controls().visible);
    QVERIFY(f.captions().visible && !f.captions().ignoresMouse && f.captions().focusable &&
            f.captions().resizable);
    QCOMPARE(f.windows.calls.filter(QStringLiteral(" main")),
             (QStringList{"show main", "unminimise main", "focus main"}));
    QVERIFY(!f.windows.window(labels::main).minimised);
}

void TestOverlayController::refusals() {
    Fixture f;
    QCOMPARE(failureOf([&] { f.controller.enterGameMode(); }), QStringLiteral("OPEN_OVERLAY_FIRST"));
    QCOMPARE(failureOf([&] { test::awaitTask(f.controller.openOverlay(labels::voiceCaptions)); }),
             QStringLiteral("MAIN_WINDOW_REQUIRED"));

    // Another open is creating the windows: this one neither waits nor
    // clears the other's mark.
    QVERIFY(f.state.tryMarkBusy());
    QCOMPARE(failureOf([&] { f.open(); }), QStringLiteral("OVERLAY_BUSY"));
    QVERIFY(f.state.busy());
    QCOMPARE(f.windows.created, 0);
    f.state.clearBusy();

    // A failed creation step clears the mark for the next attempt.
    f.windows.failNext(QStringLiteral("setLogicalPosition"), labels::voiceCaptions,
                       QStringLiteral("cannot move"));
    QCOMPARE(failureOf([&] { f.open(); }), QStringLiteral("cannot move"));
    QVERIFY(!f.state.busy());
    QVERIFY(!f.state.snapshot().open);
    QVERIFY(f.open().open);

    f.controller.hideOverlay();
    QCOMPARE(failureOf([&] { f.controller.enterGameMode(); }), QStringLiteral("OPEN_OVERLAY_FIRST"));
}

void TestOverlayController::eachChangeReachesEveryExistingWindowOnce() {
    Fixture f;
    f.controller.enterNormalMode(false);
    QCOMPARE(f.events, QStringList{labels::main});

    f.events.clear();
    f.open();
    // Opening publishes from its normal-mode step and once more when open.
    const QStringList all{labels::main, labels::voiceCaptions, labels::voiceControls};
    QCOMPARE(f.events, all + all);
    QCOMPARE(f.payloads.last().toObject().value(QStringLiteral("open")), QJsonValue(true));

    f.events.clear();
    f.controller.enterGameMode();
    QCOMPARE(f.events, all);
    QCOMPARE(f.payloads.last().toObject().value(QStringLiteral("game")), QJsonValue(true));
}

QTEST_GUILESS_MAIN(TestOverlayController)
#include "tst_overlaycontroller.moc"
