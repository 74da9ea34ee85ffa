// The push-to-talk key watcher on a real X server: the test runs under its
// own Xvfb and types with xdotool, as a person at the keyboard would. A
// window of another X connection holds the keyboard focus and plays the
// game, which must keep receiving every key while the watcher reports the
// talk key.

#include "common/Failure.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "platform/linux/X11KeyWatch.h"
#include "support/FailureOf.h"
#include "support/ShortcutDelivery.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

using namespace quolm;
using namespace quolm::platform;

namespace {

// Another application's window with the keyboard focus, on a connection of
// its own: what it receives is what a game would receive.
class FocusedWindow {
public:
    FocusedWindow()
        : m_display(XOpenDisplay(nullptr)) {
        if (!m_display)
            return;
        // Held keys then repeat as presses alone, as toolkits ask for.
        XkbSetDetectableAutoRepeat(m_display, True, nullptr);
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 200, 0, 0, 0);
        XSelectInput(m_display, m_window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do {
            XWindowEvent(m_display, m_window, StructureNotifyMask, &event);
        } while (event.type != MapNotify);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~FocusedWindow() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    FocusedWindow(const FocusedWindow &) = delete;
    FocusedWindow &operator=(const FocusedWindow &) = delete;

    // Full-screen games take the whole keyboard for themselves.
    bool grabKeyboard() {
        const int status =
            XGrabKeyboard(m_display, m_window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        XSync(m_display, False);
        return status == GrabSuccess;
    }

    bool ready() const {
        if (!m_display)
            return false;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus == m_window;
    }

    // The keys received so far, "press F8", "release a", with a held key's
    // repeated presses written once.
    QStringList keys() {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            const char *name = XKeysymToString(XLookupKeysym(&event.xkey, 0));
            const QString line =
                QStringLiteral("%1 %2").arg(event.type == KeyPress ? "press" : "release", name ? name : "?");
            if (m_keys.isEmpty() || m_keys.last() != line || event.type != KeyPress)
                m_keys.append(line);
        }
        return m_keys;
    }
    // Keys reach the window in the order typed: once the last one is here,
    // everything before it is too.
    bool waitFor(const QString &line) {
        return QTest::qWaitFor([&] { return keys().contains(line); });
    }

private:
    Display *m_display;
    Window m_window = 0;
    QStringList m_keys;
};

} // namespace

class TestKeyWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pressAndReleaseArriveOnceEach_data();
    void pressAndReleaseArriveOnceEach();
    void focusedWindowKeepsEveryKey_data();
    void focusedWindowKeepsEveryKey();
    void modifiersMustMatchExactly();
    void recoveryGrabStillTakesItsKeys();
    void unregisterStopsDelivery();
    void refusedRegistrations_data();
    void refusedRegistrations();

    // Run on its own with QT_QPA_PLATFORM=offscreen.
    void desktopWithoutX11Refuses();

private:
    void requireX11();

    std::unique_ptr<X11KeyWatch> m_watch;
    std::unique_ptr<test::ShortcutDelivery> m_delivery;
};

void TestKeyWatch::init() {
    m_watch = std::make_unique<X11KeyWatch>();
    m_delivery = std::make_unique<test::ShortcutDelivery>(*m_watch);
}

void TestKeyWatch::cleanup() {
    m_delivery.reset();
    m_watch.reset();
}

void TestKeyWatch::requireX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
}

void TestKeyWatch::pressAndReleaseArriveOnceEach_data() {
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QStringList>("keystrokes");
    QTest::newRow("tapped") << "F8" << QStringList{"key", "F8"};
    // Held well past the X server's auto-repeat delay (660 ms), so the
    // keyboard repeats the key many times meanwhile.
    QTest::newRow("held") << "F8" << QStringList{"keydown", "F8", "sleep", "1.2", "keyup", "F8"};
    // Keyboards that repeat by themselves send the press again and again;
    // the X server passes those on as raw presses.
    QTest::newRow("pressed again while down")
        << "F8" << QStringList{"keydown", "F8", "keydown", "F8", "keydown", "F8", "keyup", "F8"};
    QTest::newRow("another key tapped while held")
        << "F12" << QStringList{"keydown", "F12", "sleep", "0.8", "key", "w", "sleep", "0.8", "keyup", "F12"};
    QTest::newRow("NumLock on") << "F6" << QStringList{"key", "Num_Lock", "key", "F6", "key", "Num_Lock"};
    QTest::newRow("CapsLock on") << "F6" << QStringList{"key", "Caps_Lock", "key", "F6", "key", "Caps_Lock"};
    QTest::newRow("combination") << "Control+Shift+F10" << QStringList{"key", "ctrl+shift+F10"};
    QTest::newRow("combination, modifiers let go first")
        << "Control+Shift+F10"
        << QStringList{"keydown", "ctrl+shift+F10", "keyup", "shift+ctrl", "keyup", "F10"};
}

void TestKeyWatch::pressAndReleaseArriveOnceEach() {
    requireX11();
    QFETCH(QString, shortcut);
    QFETCH(QStringList, keystrokes);
    const int id = m_watch->registerShortcut(shortcut);
    QVERIFY(test::typeKeys(keystrokes));
    QVERIFY(m_delivery->waitForRelease(id));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(id));
}

void TestKeyWatch::focusedWindowKeepsEveryKey_data() {
    QTest::addColumn<bool>("gameGrabsKeyboard");
    QTest::addColumn<QStringList>("keystrokes");
    QTest::addColumn<QStringList>("received");
    const QStringList tapped{"key", "F8", "key", "a"};
    const QStringList tappedReceived{"press F8", "release F8", "press a", "release a"};
    // A grab would turn into a grab of the whole keyboard here: the
    // game would get neither the talk key nor anything typed under it.
    const QStringList held{"keydown", "F8", "sleep", "0.8", "key", "a", "key", "s", "keyup", "F8"};
    const QStringList heldReceived{"press F8", "press a", "release a", "press s", "release s", "release F8"};
    QTest::newRow("tapped") << false << tapped << tappedReceived;
    QTest::newRow("keys typed while held") << false << held << heldReceived;
    // Raw events reach a client of XInput 2.1 or later through another
    // client's keyboard grab.
    QTest::newRow("tapped, game grabs the keyboard") << true << tapped << tappedReceived;
    QTest::newRow("keys typed while held, game grabs the keyboard") << true << held << heldReceived;
}

void TestKeyWatch::focusedWindowKeepsEveryKey() {
    requireX11();
    QFETCH(bool, gameGrabsKeyboard);
    QFETCH(QStringList, keystrokes);
    QFETCH(QStringList, received);
    FocusedWindow game;
    QVERIFY(game.ready());
    if (gameGrabsKeyboard)
        QVERIFY(game.grabKeyboard());
    const int id = m_watch->registerShortcut(QStringLiteral("F8"));
    QVERIFY(test::typeKeys(keystrokes));
    QVERIFY(m_delivery->waitForRelease(id));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(id));
    QVERIFY(game.waitFor(received.last()));
    QCOMPARE(game.keys(), received);
}

void TestKeyWatch::modifiersMustMatchExactly() {
    requireX11();
    const int withControl = m_watch->registerShortcut(QStringLiteral("Control+F10"));
    const int marker = m_watch->registerShortcut(QStringLiteral("F11"));
    // Plain F10 and Control+Shift+F10 are other combinations; the marker
    // after them is the first thing to arrive.
    QVERIFY(test::typeKeys({"key", "F10", "key", "ctrl+shift+F10", "key", "F11"}));
    QVERIFY(m_delivery->waitForRelease(marker));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(marker));
    m_delivery->events.clear();

    QVERIFY(test::typeKeys({"key", "ctrl+F10"}));
    QVERIFY(m_delivery->waitForRelease(withControl));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(withControl));
}

void TestKeyWatch::recoveryGrabStillTakesItsKeys() {
    requireX11();
    FocusedWindow game;
    QVERIFY(game.ready());
    X11GlobalShortcuts grabs;
    QSignalSpy recovery(&grabs, &GlobalShortcuts::pressed);
    const int recoveryId = grabs.registerShortcut(QStringLiteral("Control+Shift+F10"));
    const int talk = m_watch->registerShortcut(QStringLiteral("F8"));

    QVERIFY(test::typeKeys({"key", "ctrl+shift+F10", "key", "F8"}));
    QVERIFY(m_delivery->waitForRelease(talk));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(talk));
    QTRY_COMPARE(recovery.count(), 1);
    QCOMPARE(recovery.at(0).at(0).toInt(), recoveryId);
    // The grabbed key never reaches the game; the watched one does.
    QVERIFY(game.waitFor(QStringLiteral("release F8")));
    const QStringList keys = game.keys();
    QVERIFY2(!keys.contains(QStringLiteral("press F10")) && !keys.contains(QStringLiteral("release F10")),
             qPrintable(keys.join(u", ")));
    QVERIFY(keys.contains(QStringLiteral("press F8")));
}

void TestKeyWatch::unregisterStopsDelivery() {
    requireX11();
    const int gone = m_watch->registerShortcut(QStringLiteral("F8"));
    const int marker = m_watch->registerShortcut(QStringLiteral("F11"));
    m_watch->unregisterShortcut(gone);
    m_watch->unregisterShortcut(gone);

    QVERIFY(test::typeKeys({"key", "F8", "key", "F11"}));
    QVERIFY(m_delivery->waitForRelease(marker));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(marker));

    // The same keys can be watched again.
    const int again = m_watch->registerShortcut(QStringLiteral("F8"));
    m_delivery->events.clear();
    QVERIFY(test::typeKeys({"key", "F8"}));
    QVERIFY(m_delivery->waitForRelease(again));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(again));
}

void TestKeyWatch::refusedRegistrations_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("failure");
    QTest::newRow("same combination twice") << "F8"
                                            << "f8"
                                            << "F8 is already registered";
    QTest::newRow("not a combination") << ""
                                       << "F8+F9"
                                       << "\"F8+F9\" is not a key combination";
}

void TestKeyWatch::refusedRegistrations() {
    requireX11();
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, failure);
    if (!first.isEmpty())
        m_watch->registerShortcut(first);
    QCOMPARE(test::failureOf([&] { m_watch->registerShortcut(second); }), std::optional<QString>(failure));
}

void TestKeyWatch::desktopWithoutX11Refuses() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("runs offscreen only");
    QCOMPARE(test::failureOf([&] { m_watch->registerShortcut(QStringLiteral("F8")); }),
             std::optional<QString>(
                 QStringLiteral("Global shortcuts are not available: this desktop is not an X11 session")));
}

QTEST_MAIN(TestKeyWatch)
#include "tst_keywatch.moc"
