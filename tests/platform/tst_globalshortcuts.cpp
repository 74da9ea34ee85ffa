// Global shortcuts on a real X server: the test runs under its own Xvfb and
// types with xdotool, as a person at the keyboard would. A second X
// connection of the test plays "another application".

#include "common/Failure.h"
#include "platform/linux/X11GlobalShortcuts.h"
#include "support/FailureOf.h"
#include "support/ShortcutDelivery.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <memory>

using namespace quolm;
using namespace quolm::platform;

namespace {

// Another X client, holding grabs of its own.
class OtherApplication {
public:
    OtherApplication()
        : m_display(XOpenDisplay(nullptr)) {}
    ~OtherApplication() {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool connected() const { return m_display != nullptr; }

    // Answers the X error code of the grab, 0 when it was granted.
    int grab(KeySym key, unsigned modifiers) {
        XSync(m_display, False);
        s_error = 0;
        XErrorHandler previous = XSetErrorHandler(recordError);
        XGrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
        XSetErrorHandler(previous);
        return s_error;
    }
    void ungrab(KeySym key, unsigned modifiers) {
        XUngrabKey(m_display, XKeysymToKeycode(m_display, key), modifiers, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }
    unsigned numLockMask() {
        const KeyCode numLock = XKeysymToKeycode(m_display, XK_Num_Lock);
        XModifierKeymap *map = XGetModifierMapping(m_display);
        unsigned mask = 0;
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            if (map->modifiermap[i] == numLock)
                mask = 1u << (i / map->max_keypermod);
        }
        XFreeModifiermap(map);
        return mask;
    }

private:
    static int recordError(Display *, XErrorEvent *event) {
        s_error = event->error_code;
        return 0;
    }
    static inline int s_error = 0;
    Display *m_display;
};

} // namespace

class TestGlobalShortcuts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keyTexts_data();
    void keyTexts();

    void pressAndReleaseArriveOnceEach_data();
    void pressAndReleaseArriveOnceEach();
    void registrationsAreIndependent();
    void keysHeldByAnotherApplicationAreRefused_data();
    void keysHeldByAnotherApplicationAreRefused();
    void unregisterStopsDeliveryAndFreesTheKeys();
    void refusedRegistrations_data();
    void refusedRegistrations();

    // Run on its own with QT_QPA_PLATFORM=offscreen.
    void desktopWithoutX11Refuses();

private:
    void requireX11();

    std::unique_ptr<X11GlobalShortcuts> m_shortcuts;
    std::unique_ptr<test::ShortcutDelivery> m_delivery;
};

void TestGlobalShortcuts::init() {
    m_shortcuts = std::make_unique<X11GlobalShortcuts>();
    m_delivery = std::make_unique<test::ShortcutDelivery>(*m_shortcuts);
}

void TestGlobalShortcuts::cleanup() {
    m_delivery.reset();
    m_shortcuts.reset();
}

void TestGlobalShortcuts::requireX11() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run under xvfb-run with QT_QPA_PLATFORM=xcb");
}

void TestGlobalShortcuts::keyTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::newRow("full combination") << "Control+Shift+F10"
                                      << "Control+Shift+F10";
    QTest::newRow("short control, any case") << "ctrl+shift+f10"
                                             << "Control+Shift+F10";
    QTest::newRow("modifiers in any order") << "Super+Alt+Shift+Ctrl+A"
                                            << "Control+Shift+Alt+Super+A";
    QTest::newRow("key alone") << "F8"
                               << "F8";
    QTest::newRow("letter") << "Alt+q"
                            << "Alt+Q";
    QTest::newRow("digit") << "Control+7"
                           << "Control+7";
    QTest::newRow("space") << "Shift+space"
                           << "Shift+Space";
    QTest::newRow("beyond F24") << "F25"
                                << "";
    QTest::newRow("F0") << "F0"
                        << "";
    QTest::newRow("leading zero") << "F06"
                                  << "";
    QTest::newRow("modifier twice") << "Control+Ctrl+F1"
                                    << "";
    QTest::newRow("modifier alone") << "Control+Shift"
                                    << "";
    QTest::newRow("unknown modifier") << "Hyper+F1"
                                      << "";
    QTest::newRow("trailing plus") << "Control+"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGlobalShortcuts::keyTexts() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    if (written.isEmpty()) {
        QCOMPARE(test::failureOf([&] { ShortcutKeys::fromText(text); }),
                 std::optional<QString>(QStringLiteral("\"%1\" is not a key combination").arg(text)));
    } else {
        QCOMPARE(ShortcutKeys::fromText(text).toText(), written);
    }
}

void TestGlobalShortcuts::pressAndReleaseArriveOnceEach_data() {
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QStringList>("keystrokes");
    QTest::newRow("tapped") << "Control+Shift+F10" << QStringList{"key", "ctrl+shift+F10"};
    // Held well past the X server's auto-repeat delay (660 ms), so the
    // keyboard repeats the key many times meanwhile.
    QTest::newRow("held") << "F6" << QStringList{"keydown", "F6", "sleep", "1.5", "keyup", "F6"};
    QTest::newRow("held combination")
        << "Control+Shift+F10"
        << QStringList{"keydown", "ctrl+shift+F10", "sleep", "1.5", "keyup", "F10", "keyup", "ctrl+shift"};
    QTest::newRow("modifiers let go first")
        << "Control+Shift+F10"
        << QStringList{"keydown", "ctrl+shift+F10", "keyup", "shift+ctrl", "keyup", "F10"};
    QTest::newRow("NumLock on") << "Control+Shift+F10"
                                << QStringList{"key", "Num_Lock", "key", "ctrl+shift+F10", "key", "Num_Lock"};
    QTest::newRow("CapsLock on") << "F6" << QStringList{"key", "Caps_Lock", "key", "F6", "key", "Caps_Lock"};
}

void TestGlobalShortcuts::pressAndReleaseArriveOnceEach() {
    requireX11();
    QFETCH(QString, shortcut);
    QFETCH(QStringList, keystrokes);
    const int id = m_shortcuts->registerShortcut(shortcut);
    QVERIFY(test::typeKeys(keystrokes));
    QVERIFY(m_delivery->waitForRelease(id));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(id));
}

void TestGlobalShortcuts::registrationsAreIndependent() {
    requireX11();
    const int recovery = m_shortcuts->registerShortcut(QStringLiteral("Control+Shift+F10"));
    const int talk = m_shortcuts->registerShortcut(QStringLiteral("F7"));
    // The same key without modifiers is a combination of its own.
    const int plain = m_shortcuts->registerShortcut(QStringLiteral("F10"));
    QVERIFY(recovery != talk && talk != plain && plain != recovery);

    QVERIFY(test::typeKeys({"key", "F7"}));
    QVERIFY(m_delivery->waitForRelease(talk));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(talk));
    m_delivery->events.clear();

    QVERIFY(test::typeKeys({"key", "ctrl+shift+F10"}));
    QVERIFY(m_delivery->waitForRelease(recovery));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(recovery));
    m_delivery->events.clear();

    // Ctrl+F10 is none of the three: the plain F10 after it is the first
    // thing to arrive.
    QVERIFY(test::typeKeys({"key", "ctrl+F10", "key", "F10"}));
    QVERIFY(m_delivery->waitForRelease(plain));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(plain));
}

void TestGlobalShortcuts::keysHeldByAnotherApplicationAreRefused_data() {
    QTest::addColumn<bool>("otherHoldsNumLockVariant");
    QTest::newRow("plain combination taken") << false;
    // The refusal comes after the first lock states were already granted.
    QTest::newRow("only its NumLock form taken") << true;
}

void TestGlobalShortcuts::keysHeldByAnotherApplicationAreRefused() {
    requireX11();
    QFETCH(bool, otherHoldsNumLockVariant);
    OtherApplication other;
    QVERIFY(other.connected());
    const unsigned otherModifiers = ControlMask | (otherHoldsNumLockVariant ? other.numLockMask() : 0);
    QCOMPARE(other.grab(XK_F9, otherModifiers), 0);

    QCOMPARE(test::failureOf([&] { m_shortcuts->registerShortcut(QStringLiteral("Ctrl+F9")); }),
             std::optional<QString>(QStringLiteral("Control+F9 is already in use by another application")));

    // Nothing of the refused registration stays behind: every form of the
    // keys is free for the other application.
    other.ungrab(XK_F9, otherModifiers);
    QCOMPARE(other.grab(XK_F9, ControlMask), 0);
    QCOMPARE(other.grab(XK_F9, ControlMask | other.numLockMask()), 0);
    other.ungrab(XK_F9, ControlMask);
    other.ungrab(XK_F9, ControlMask | other.numLockMask());

    // Once the other application lets go, the same keys can be had.
    const int id = m_shortcuts->registerShortcut(QStringLiteral("Ctrl+F9"));
    QVERIFY(test::typeKeys({"key", "ctrl+F9"}));
    QVERIFY(m_delivery->waitForRelease(id));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(id));
}

void TestGlobalShortcuts::unregisterStopsDeliveryAndFreesTheKeys() {
    requireX11();
    const int gone = m_shortcuts->registerShortcut(QStringLiteral("F8"));
    const int marker = m_shortcuts->registerShortcut(QStringLiteral("F11"));
    m_shortcuts->unregisterShortcut(gone);
    m_shortcuts->unregisterShortcut(gone);

    QVERIFY(test::typeKeys({"key", "F8", "key", "F11"}));
    QVERIFY(m_delivery->waitForRelease(marker));
    QCOMPARE(m_delivery->events, test::ShortcutDelivery::tap(marker));

    OtherApplication other;
    QVERIFY(other.connected());
    QCOMPARE(other.grab(XK_F8, 0), 0);
    QCOMPARE(other.grab(XK_F11, 0), BadAccess);
}

void TestGlobalShortcuts::refusedRegistrations_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("failure");
    QTest::newRow("same combination twice") << "Control+Shift+F10"
                                            << "Ctrl+Shift+F10"
                                            << "Control+Shift+F10 is already registered";
    QTest::newRow("not a combination") << ""
                                       << "Control+Shift+F10+F11"
                                       << "\"Control+Shift+F10+F11\" is not a key combination";
}

void TestGlobalShortcuts::refusedRegistrations() {
    requireX11();
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, failure);
    if (!first.isEmpty())
        m_shortcuts->registerShortcut(first);
    QCOMPARE(test::failureOf([&] { m_shortcuts->registerShortcut(second); }),
             std::optional<QString>(failure));
}

void TestGlobalShortcuts::desktopWithoutX11Refuses() {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QSKIP("runs offscreen only");
    QCOMPARE(test::failureOf([&] { m_shortcuts->registerShortcut(QStringLiteral("Control+Shift+F10")); }),
             std::optional<QString>(
                 QStringLiteral("Global shortcuts are not available: this desktop is not an X11 session")));
}

QTEST_MAIN(TestGlobalShortcuts)
#include "tst_globalshortcuts.moc"
