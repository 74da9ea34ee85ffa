// The overlay windows of a real Host, offscreen: creation, modes, the panel
// that reads the overlay state through its own bridge, the tray items and the
// system close.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "host/TrayController.h"
#include "platform/qt/QtWindowService.h"
#include "support/OutsideText.h"
#include "support/TaskOutcome.h"
#include "ui/voice/OverlayBridge.h"
#include "ui/voice/OverlayPanel.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::host;

namespace {

struct Fixture {
    Host host{ApplicationContext::build(HostConfig::fromBuild()), {nullptr, [] { return true; }, [](int) {}}};

    Fixture() {
        host.setOverlayUiLoader([](HostWindow &window, HostChannel &channel, const QString &kind) {
            auto *bridge = new ui::OverlayBridge(&channel, window.label(), &window);
            window.setPage(new ui::OverlayPanel(*bridge, kind));
        });
        host.start([](HostWindow &, HostChannel &) {});
    }

    CommandResult call(const QString &caller, const QString &command, const QJsonObject &args = {}) {
        return test::awaitTask(host.commands().invoke(caller, command, args));
    }
    QWidget *window(const QString &label) { return host.windows().window(label); }
    QString text(const QString &label, const char *name) {
        auto *found = window(label)->findChild<QLabel *>(QString::fromLatin1(name));
        return found ? found->text() : QStringLiteral("<none>");
    }
    QLabel *label(const QString &window, const char *name) {
        return this->window(window)->findChild<QLabel *>(QString::fromLatin1(name));
    }
};

int windowsLabelled(const QString &label) {
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == label ? 1 : 0;
    return count;
}

} // namespace

class TestOverlayWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openGameAndBack();
    void refusedAndQuietTransitions();
    void twoOpensAtOnceCreateOneSetOfWindows();
    void systemCloseHidesTheOverlay();
    void trayItems();
    void overlayBridgeOffersOnlyTheOverlay();
    void roomSpeakerAndCaptionShowAsWritten_data();
    void roomSpeakerAndCaptionShowAsWritten();
};

void TestOverlayWindows::openGameAndBack() {
    Fixture f;
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);

    QWidget *captions = f.window(labels::voiceCaptions);
    QWidget *controls = f.window(labels::voiceControls);
    QVERIFY(captions && controls);
    QCOMPARE(captions->windowTitle(), QStringLiteral("Quolm Voice Captions"));
    QCOMPARE(controls->windowTitle(), QStringLiteral("Quolm · Return to normal mode"));
    for (QWidget *window : {captions, controls}) {
        const Qt::WindowFlags flags = window->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(
            flags.testFlags(Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint));
        QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    }
    QCOMPARE(captions->size(), QSize(600, 280));
    QCOMPARE(captions->minimumSize(), QSize(360, 200));
    QCOMPARE(controls->minimumSize(), QSize(228, 48));
    QCOMPARE(controls->maximumSize(), QSize(228, 48));
    QCOMPARE(captions->findChild<ui::OverlayPanel *>()->kind(), QStringLiteral("captions"));
    QCOMPARE(controls->findChild<ui::OverlayPanel *>()->kind(), QStringLiteral("controls"));

    // Placed on the main window's monitor, 340 above its bottom, centred.
    const QRect screen = f.host.mainWindow()->screen()->geometry();
    const QPoint place(screen.x() + std::max((screen.width() - 600) / 2, 0),
                       screen.y() + std::max(screen.height() - 340, 0));
    QVERIFY(captions->isVisible());
    QVERIFY(!controls->isVisible());
    QCOMPARE(captions->pos(), place);
    QCOMPARE(f.text(labels::voiceCaptions, "overlayHeader"), QStringLiteral("Quolm · Normal mode"));

    // A published view reaches the panel through the state event.
    QJsonObject voice{{"room", "r1"}, {"status", "connected"}, {"muted", false},
                      {"ptt", false}, {"language", "en"},      {"captions", QJsonArray{}}};
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_publish"), {{"voice", voice}}).ok);
    QCOMPARE(f.text(labels::voiceCaptions, "overlayFooter"), QStringLiteral("r1"));

    const CommandResult game = f.call(labels::voiceCaptions, QStringLiteral("voice_overlay_game"));
    QVERIFY2(game.ok, qPrintable(game.error));
    QVERIFY(captions->isVisible());
    QCOMPARE(captions->pos(), place);
    QVERIFY(captions->windowFlags().testFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(captions->minimumSize(), captions->maximumSize());
    QVERIFY(controls->isVisible());
    QVERIFY(controls->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(controls->pos(), place - QPoint(0, 54));
    QTRY_VERIFY(f.host.mainWindow()->isMinimized());
    QCOMPARE(f.text(labels::voiceCaptions, "overlayHeader"), QStringLiteral("Quolm · Game mode"));

    // The controls window's button is the way back.
    QTest::mouseClick(controls->findChild<QPushButton *>(QStringLiteral("overlayReturnButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(!controls->isVisible());
    QVERIFY(captions->isVisible());
    QCOMPARE(captions->pos(), place);
    QVERIFY(
        !captions->windowFlags().testAnyFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(captions->minimumSize(), QSize(360, 200));
    QTRY_VERIFY(f.host.mainWindow()->isVisible() && !f.host.mainWindow()->isMinimized());
    QCOMPARE(f.text(labels::voiceCaptions, "overlayHeader"), QStringLiteral("Quolm · Normal mode"));
}

void TestOverlayWindows::refusedAndQuietTransitions() {
    Fixture f;
    QCOMPARE(f.call(labels::main, QStringLiteral("voice_overlay_game")).error,
             QStringLiteral("OPEN_OVERLAY_FIRST"));
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_hide")).ok);
    QVERIFY(!f.window(labels::voiceCaptions)->isVisible());
    QCOMPARE(f.call(labels::main, QStringLiteral("voice_overlay_game")).error,
             QStringLiteral("OPEN_OVERLAY_FIRST"));

    // Normal mode does not show a hidden overlay; it tells each window once.
    QSignalSpy events(&f.host.commands(), &HostChannel::eventEmitted);
    const CommandResult normal = f.call(labels::voiceControls, QStringLiteral("voice_overlay_normal"));
    QVERIFY(normal.ok);
    QCOMPARE(normal.value.toObject().value("open"), QJsonValue(false));
    QVERIFY(!f.window(labels::voiceCaptions)->isVisible());
    QVERIFY(!f.window(labels::voiceControls)->isVisible());
    QStringList targets;
    for (const QList<QVariant> &event : events)
        targets << event[0].toString();
    QCOMPARE(targets, (QStringList{labels::main, labels::voiceCaptions, labels::voiceControls}));
}

void TestOverlayWindows::twoOpensAtOnceCreateOneSetOfWindows() {
    Fixture f;
    test::TaskOutcome<CommandResult> first(
        f.host.commands().invoke(labels::main, QStringLiteral("voice_overlay_open"), {}));
    test::TaskOutcome<CommandResult> second(
        f.host.commands().invoke(labels::main, QStringLiteral("voice_overlay_open"), {}));
    QTRY_VERIFY(first.done() && second.done());

    QVERIFY2(first.value().ok, qPrintable(first.value().error));
    QCOMPARE(second.value().error, QStringLiteral("OVERLAY_BUSY"));
    QCOMPARE(windowsLabelled(labels::voiceCaptions), 1);
    QCOMPARE(windowsLabelled(labels::voiceControls), 1);
    // The busy mark went with the first open: the next one goes through.
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
}

void TestOverlayWindows::systemCloseHidesTheOverlay() {
    Fixture f;
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_game")).ok);
    QWidget *captions = f.window(labels::voiceCaptions);

    QVERIFY(!captions->close());
    QVERIFY(!captions->isVisible());
    QVERIFY(!f.window(labels::voiceControls)->isVisible());
    const QJsonObject state = f.call(labels::main, QStringLiteral("voice_overlay_get")).value.toObject();
    QCOMPARE(state.value("open"), QJsonValue(false));
    QCOMPARE(state.value("game"), QJsonValue(false));
    // The windows stay for the next open.
    QCOMPARE(f.window(labels::voiceCaptions), captions);
}

void TestOverlayWindows::trayItems() {
    Fixture f;
    f.host.tray()->action(QStringLiteral("voice-overlay"))->trigger();
    QTRY_VERIFY(f.window(labels::voiceCaptions) && f.window(labels::voiceCaptions)->isVisible());
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_game")).ok);
    QTRY_VERIFY(f.host.mainWindow()->isMinimized());

    f.host.tray()->action(QStringLiteral("voice-normal"))->trigger();
    QVERIFY(!f.window(labels::voiceControls)->isVisible());
    QVERIFY(f.window(labels::voiceCaptions)->isVisible());
    QTRY_VERIFY(f.host.mainWindow()->isVisible() && !f.host.mainWindow()->isMinimized());
    QCOMPARE(f.call(labels::main, QStringLiteral("voice_overlay_get")).value.toObject().value("game"),
             QJsonValue(false));
}

void TestOverlayWindows::overlayBridgeOffersOnlyTheOverlay() {
    Fixture f;
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
    auto *bridge = f.window(labels::voiceCaptions)->findChild<ui::OverlayBridge *>();
    QVERIFY(bridge);
    QCOMPARE(bridge->windowLabel(), labels::voiceCaptions);

    // Commands every window could call on the bus stay out of reach.
    try {
        test::awaitTask(bridge->invoke(QStringLiteral("set_background_run"), {{"enabled", true}}));
        QFAIL("set_background_run went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.code(), QStringLiteral("COMMAND_NOT_ALLOWED"));
    }
    QVERIFY(!f.host.background().enabled());
    const QJsonValue state = test::awaitTask(bridge->invoke(QStringLiteral("voice_overlay_get")));
    QCOMPARE(state.toObject().value("open"), QJsonValue(true));

    // Other events addressed to the window are not passed on.
    QSignalSpy states(bridge, &ui::OverlayBridge::overlayStateChanged);
    f.host.commands().emitEvent({labels::voiceCaptions}, QStringLiteral("quolm-auth-required"), QJsonValue());
    QCOMPARE(states.size(), 0);

    // A drag is asked for the bridge's own window only.
    QSignalSpy drags(&f.host.commands(), &HostChannel::windowDragRequested);
    bridge->startDragging();
    QCOMPARE(drags.size(), 1);
    QCOMPARE(drags[0][0].toString(), labels::voiceCaptions);
}

void TestOverlayWindows::roomSpeakerAndCaptionShowAsWritten_data() {
    test::OutsideText::addRows();
}

void TestOverlayWindows::roomSpeakerAndCaptionShowAsWritten() {
    QFETCH(QString, outside);
    Fixture f;
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
    const auto caption = [&outside](const char *id, const QString &translation) {
        return QJsonObject{
            {"id", id},         {"speaker", outside}, {"original", outside}, {"translation", translation},
            {"createdAt", 1.0}, {"finalText", true},  {"test", false}};
    };
    // One caption shows its original, one its translation; both come from the room.
    const QJsonObject voice{
        {"room", outside},  {"status", outside},
        {"muted", false},   {"ptt", false},
        {"language", "en"}, {"captions", QJsonArray{caption("c1", QString()), caption("c2", outside)}}};
    const CommandResult published =
        f.call(labels::main, QStringLiteral("voice_overlay_publish"), {{"voice", voice}});
    QVERIFY2(published.ok, qPrintable(published.error));

    const QString line = outside + QStringLiteral(": ") + outside;
    QCOMPARE(test::OutsideText::problem(f.label(labels::voiceCaptions, "overlayFooter"), outside), QString());
    QCOMPARE(test::OutsideText::problem(f.label(labels::voiceCaptions, "overlayStatus"), outside), QString());
    QCOMPARE(
        test::OutsideText::problem(f.label(labels::voiceCaptions, "overlayCaptions"), line + '\n' + line),
        QString());
    QCOMPARE(test::OutsideText::labelsReadingMarkup(*f.window(labels::voiceCaptions)), QString());
}

QTEST_MAIN(TestOverlayWindows)
#include "tst_overlaywindows.moc"
