// Game mode on a real X server: a click on the captions window lands on the
// window below it; in normal mode the captions window takes it. The test's
// CTest entry starts its own Xvfb (xvfb-run) and runs on the xcb platform.

#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "platform/qt/QtWindowService.h"
#include "ui/voice/OverlayBridge.h"
#include "ui/voice/OverlayPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

using namespace quolm;
using namespace quolm::host;

namespace {

// Counts the presses that reach it, wherever it is hit.
class PressCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

class PanelPresses final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

void clickAt(QPoint position) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                               {QStringLiteral("mousemove"), QString::number(position.x()),
                                QString::number(position.y()), QStringLiteral("click"), QStringLiteral("1")}),
             0);
}

} // namespace

class TestOverlayClickThrough : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void gameModeLetsClicksThrough();
};

void TestOverlayClickThrough::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run through CTest, which starts Xvfb)");
}

void TestOverlayClickThrough::gameModeLetsClicksThrough() {
    PressCounter below;
    below.setGeometry(QGuiApplication::primaryScreen()->geometry());
    below.show();
    QVERIFY(QTest::qWaitForWindowExposed(&below));

    Host host(ApplicationContext::build(HostConfig::fromBuild()), {nullptr, [] { return true; }, [](int) {}});
    host.setOverlayUiLoader([](HostWindow &window, HostChannel &channel, const QString &kind) {
        auto *bridge = new ui::OverlayBridge(&channel, window.label(), &window);
        window.setPage(new ui::OverlayPanel(*bridge, kind));
    });
    host.start([](HostWindow &, HostChannel &) {});
    host.mainWindow()->move(0, 0);
    QVERIFY(QTest::qWaitForWindowExposed(host.mainWindow()));
    QVERIFY(
        test::awaitTask(host.commands().invoke(labels::main, QStringLiteral("voice_overlay_open"), {})).ok);
    QWidget *captions = host.windows().window(labels::voiceCaptions);
    QVERIFY(QTest::qWaitForWindowExposed(captions));
    // The native window sees each click once, whichever widget takes it.
    PanelPresses panel;
    captions->windowHandle()->installEventFilter(&panel);
    // The main window is out of the way in game mode; keep it so in normal
    // mode too, so the only thing under the captions is the counter.
    host.mainWindow()->hide();

    const QPoint inside = captions->geometry().center() + QPoint(0, 60);
    clickAt(inside);
    QTRY_COMPARE(panel.presses, 1);
    QCOMPARE(below.presses, 0);

    QVERIFY(
        test::awaitTask(host.commands().invoke(labels::main, QStringLiteral("voice_overlay_game"), {})).ok);
    QVERIFY(QTest::qWaitForWindowExposed(captions));
    // A flag change may have built a new native window.
    captions->windowHandle()->installEventFilter(&panel);
    QTest::qWait(200); // let the X server apply the new input shape
    clickAt(inside);
    QTRY_COMPARE(below.presses, 1);
    QCOMPARE(panel.presses, 1);
}

QTEST_MAIN(TestOverlayClickThrough)
#include "tst_overlayclickthrough.moc"
