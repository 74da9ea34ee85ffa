/*
 * Drives the voice dock as its owner and a person would: states go in through setState, clicks and
 * keys through Qt Test, and the checks read the child widgets and count the signals that come out.
 * Fixture holds the dock in a real window, and voiceState and connected build the states to feed
 * it. Key tests need a fixed order: show the window, set a push-to-talk state, focus the talk
 * button, then press. The down and up spies then show that a hold starts once and ends once,
 * whatever ends it.
 */
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/voice/HoldToTalkButton.h"
#include "ui/voice/VoiceDock.h"
#include "ui/voice/VoiceDockText.h"
#include "ui/widgets/ToggleButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace quolm::ui;
using Entry = VoiceDockText::Entry;

namespace {

// A voice state as the flow hands it over. An empty room or joining key is
// none.
VoiceFlowState voiceState(const QString &state, const QString &room = {}, bool reconnecting = false,
                          bool muted = false, bool pushToTalk = false, const QString &joining = {}) {
    // Fields not set here keep their defaults, so a row differs from another only in what its
    // arguments say.
    VoiceFlowState flow;
    flow.snapshot.state = state;
    if (!room.isEmpty())
        flow.snapshot.roomKey = room;
    flow.snapshot.reconnecting = reconnecting;
    // Derived, not passed in: "connected" needs both the connected state and no reconnecting. All
    // other combinations, idle included, read "connecting".
    flow.snapshot.connectionState = state == QLatin1String("connected") && !reconnecting
                                        ? QStringLiteral("connected")
                                        : QStringLiteral("connecting");
    flow.snapshot.muted = muted;
    flow.pushToTalk = pushToTalk;
    if (!joining.isEmpty())
        flow.joiningKey = joining;
    return flow;
}

// A live room with no request running. connected(true, true) is push-to-talk at rest, the state
// from which the hold tests start.
VoiceFlowState connected(bool muted = false, bool pushToTalk = false) {
    return voiceState(QStringLiteral("connected"), QStringLiteral("order-42"), false, muted, pushToTalk);
}

// The dock at the bottom of a window, with a field beside it that can take
// the focus away.
struct Fixture {
    // The declaration order matters. The preferences file lies in the directory, the language is
    // built on the preferences, and the dock is handed the language. Destruction runs in reverse,
    // so the window takes the dock with it before the language goes.
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    QWidget window;
    // The window owns this field and the dock, so neither is deleted by hand.
    QLineEdit *elsewhere = new QLineEdit(&window);
    VoiceDock *dock = nullptr;
    std::unique_ptr<QSignalSpy> down;
    std::unique_ptr<QSignalSpy> up;

    explicit Fixture(const QString &code = QStringLiteral("en")) {
        // Set before the dock is built, so the dock starts in this language and a test can then
        // change it.
        language.change(code);
        dock = new VoiceDock(language, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(elsewhere);
        layout->addStretch();
        layout->addWidget(dock);
        window.resize(1100, 300);
        // Both spies listen from the start, so their counts cover the dock's whole life in the
        // test.
        down = std::make_unique<QSignalSpy>(dock, &VoiceDock::talkDown);
        up = std::make_unique<QSignalSpy>(dock, &VoiceDock::talkUp);
    }

    // Needed before any focus or key step: the application's focus widget is set for an active
    // window, and key() needs the window handle that showing creates. Returns false if the window
    // does not become active in time.
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    // The object names tie these tests to the dock: a renamed button gives a null pointer here.
    QPushButton *button(const char *name) const {
        return dock->findChild<QPushButton *>(QLatin1String(name));
    }
    QPushButton *room() const { return button("voiceDockRoom"); }
    QPushButton *talk() const { return button("voiceDockTalk"); }
    QPushButton *mute() const { return button("voiceDockMute"); }
    QPushButton *leave() const { return button("voiceDockLeave"); }
    QPushButton *rooms() const { return button("voiceDockRooms"); }
    QLabel *status() const { return dock->findChild<QLabel *>(QStringLiteral("voiceDockStatus")); }

    // A key as the window system delivers it to the window's focus.
    void key(bool press, Qt::Key code, bool repeat = false) {
        // The text that goes with the key press: a space for Space, a carriage return for Return
        // and Enter.
        const QString text = code == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        // Used in place of QTest::keyPress because it can mark an event as an automatic repeat.
        QTest::simulateEvent(window.windowHandle(), press, code, Qt::NoModifier, text, repeat);
    }
};

} // namespace

// Each test builds its own Fixture on the stack, so no window, language or signal count is carried
// from one to another.
class TestVoiceDock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void partsFollowTheVoiceState_data();
    void partsFollowTheVoiceState();
    void longRoomKeyIsShortened();
    void placesShowWithContentWhileActive();
    void buttonsAsk();
    void muteButtonIsPressedWhileMuted();
    void textsInTheDockLanguage_data();
    void textsInTheDockLanguage();
    void dockLanguageFromTheInterfaceTag_data();
    void dockLanguageFromTheInterfaceTag();
    void heldKeyTalksOnce_data();
    void heldKeyTalksOnce();
    void holdEnds_data();
    void holdEnds();
    void stateUpdatesKeepTheWidgetsAndTheHold();
};

// Each row is a state and all that the dock must show for it. Reading "joining, no room yet":
// active, no room name, no live dot, status "Joining…", and a mute button that is shown but
// disabled together with leave.
void TestVoiceDock::partsFollowTheVoiceState_data() {
    QTest::addColumn<VoiceFlowState>("flow");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("roomText");
    QTest::addColumn<bool>("dotConnected");
    QTest::addColumn<QString>("status");
    // "talk" (hold to talk), "mute" or "" (neither: inactive).
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("controlEnabled");
    QTest::addColumn<bool>("leaveEnabled");

    // Stands in the room's place when the state has no room key, and also as the status of an idle
    // state that still has one.
    const QString notConnected = QStringLiteral("Voice not connected");
    const QString room = QStringLiteral("order-42");
    const QString joining = QStringLiteral("joining");
    const QString idle = QStringLiteral("idle");
    const QString leaving = QStringLiteral("leaving");
    const QString error = QStringLiteral("error");
    const QString talk = QStringLiteral("talk");
    const QString mute = QStringLiteral("mute");

    // Even when inactive the room button shows its text. The empty status is not compared, because
    // the label is hidden.
    QTest::newRow("idle") << voiceState(idle) << false << notConnected << false << QString() << QString()
                          << false << false;
    // The microphone is muted here, yet the status tells of the joining: microphone texts are for
    // a live room.
    QTest::newRow("joining") << voiceState(joining, room, false, true, false, QStringLiteral("order-42"))
                             << true << room << false << QStringLiteral("Joining…") << mute << false << false;
    // The joining key "room-7" is not shown as the room. The room text comes from the snapshot's
    // room key, which is still empty.
    QTest::newRow("joining, no room yet")
        << voiceState(joining, {}, false, false, false, QStringLiteral("room-7")) << true << notConnected
        << false << QStringLiteral("Joining…") << mute << false << false;
    QTest::newRow("connected, muted") << connected(true) << true << room << true
                                      << QStringLiteral("Microphone muted") << mute << true << true;
    QTest::newRow("connected, talking") << connected(false) << true << room << true
                                        << QStringLiteral("Microphone active") << mute << true << true;
    // A reconnecting room is not live, yet it can be left.
    QTest::newRow("connected, reconnecting")
        << voiceState(QStringLiteral("connected"), room, true) << true << room << false
        << QStringLiteral("Reconnecting") << mute << false << true;
    // Reconnecting alone makes the dock active, even in the idle state and without a room, and
    // leave stays open as the way out.
    QTest::newRow("idle, reconnecting") << voiceState(idle, {}, true) << true << notConnected << false
                                        << QStringLiteral("Reconnecting") << mute << false << true;
    // A joining key blocks every control while it is set.
    QTest::newRow("connected, leave running")
        << voiceState(QStringLiteral("connected"), room, false, false, false, QStringLiteral("leave")) << true
        << room << true << QStringLiteral("Microphone active") << mute << false << false;
    // The same reconnecting room as above, which could be left. The joining key takes that away,
    // while the room, dot and status keep following the snapshot.
    QTest::newRow("reconnecting, join running")
        << voiceState(QStringLiteral("connected"), room, true, false, false, QStringLiteral("room-7")) << true
        << room << false << QStringLiteral("Reconnecting") << mute << false << false;
    // This row and the next show that the leaving state blocks the buttons by itself, with or
    // without a joining key.
    QTest::newRow("leaving") << voiceState(leaving, room, false, false, false, QStringLiteral("leave"))
                             << true << room << false << QStringLiteral("Leaving…") << mute << false << false;
    QTest::newRow("leaving, no key") << voiceState(leaving, room) << true << room << false
                                     << QStringLiteral("Leaving…") << mute << false << false;
    // After an error there is no microphone to mute, but leave stays enabled so the person can
    // clear it.
    QTest::newRow("error") << voiceState(error) << true << notConnected << false
                           << QStringLiteral("Voice unavailable") << mute << false << true;
    QTest::newRow("error, join running")
        << voiceState(error, {}, false, false, false, QStringLiteral("order-42")) << true << notConnected
        << false << QStringLiteral("Voice unavailable") << mute << false << false;
    // A room key alone makes the dock active. There is no call to leave, so both controls are
    // disabled.
    QTest::newRow("idle with a room key")
        << voiceState(idle, room) << true << room << false << notConnected << mute << false << false;
    // Push-to-talk puts the talk button in place of mute. It is enabled though the microphone is
    // muted, since the hold is what the person needs to start talking.
    QTest::newRow("push-to-talk, connected") << connected(true, true) << true << room << true
                                             << QStringLiteral("Microphone muted") << talk << true << true;
    QTest::newRow("push-to-talk, joining")
        << voiceState(joining, room, false, true, true, QStringLiteral("order-42")) << true << room << false
        << QStringLiteral("Joining…") << talk << false << false;
    // Talk follows the same rule as mute: disabled while the room is not live, with leave still
    // enabled.
    QTest::newRow("push-to-talk, reconnecting")
        << voiceState(QStringLiteral("connected"), room, true, true, true) << true << room << false
        << QStringLiteral("Reconnecting") << talk << false << true;
    QTest::newRow("push-to-talk, leave running")
        << voiceState(QStringLiteral("connected"), room, false, true, true, QStringLiteral("leave")) << true
        << room << true << QStringLiteral("Microphone muted") << talk << false << false;
    // The push-to-talk setting does not make the dock active by itself, so no talk button appears.
    QTest::newRow("push-to-talk, idle") << voiceState(idle, {}, false, false, true) << false << notConnected
                                        << false << QString() << QString() << false << false;
}

void TestVoiceDock::partsFollowTheVoiceState() {
    QFETCH(VoiceFlowState, flow);
    QFETCH(bool, active);
    QFETCH(QString, roomText);
    QFETCH(bool, dotConnected);
    QFETCH(QString, status);
    QFETCH(QString, control);
    QFETCH(bool, controlEnabled);
    QFETCH(bool, leaveEnabled);

    Fixture f;
    QVERIFY(f.show());
    // From a live room with every part shown, so each row must also take
    // away what it does not show.
    f.dock->setState(connected());
    f.dock->setState(flow);

    QCOMPARE(f.dock->display().active, active);
    // These keys are short, so the button, its tooltip and its accessible name all carry the same
    // text. longRoomKeyIsShortened covers the case where they differ.
    QCOMPARE(f.room()->text(), roomText);
    QCOMPARE(f.room()->toolTip(), roomText);
    QCOMPARE(f.room()->accessibleName(), roomText);
    // The dot is read through a dynamic property on the room button. A property that was not set
    // reads as false.
    QCOMPARE(f.room()->property("connected").toBool(), dotConnected);
    // The room button and the rooms button stay in every row, so the person can reach the rooms
    // before any call.
    QVERIFY(f.room()->isVisible());
    QVERIFY(f.rooms()->isVisible());
    QVERIFY(f.rooms()->isEnabled());

    // The text is compared only while the label shows, so the dock may leave any text in a hidden
    // one.
    QCOMPARE(f.status()->isVisible(), active);
    if (active)
        QCOMPARE(f.status()->text(), status);
    QCOMPARE(f.talk()->isVisible(), control == QLatin1String("talk"));
    QCOMPARE(f.mute()->isVisible(), control == QLatin1String("mute"));
    QCOMPARE(f.leave()->isVisible(), active);
    // Inactive rows show neither control, and whether a hidden button is enabled does not matter.
    if (!control.isEmpty()) {
        QPushButton *shown = control == QLatin1String("talk") ? f.talk() : f.mute();
        QCOMPARE(shown->isEnabled(), controlEnabled);
        QCOMPARE(f.leave()->isEnabled(), leaveEnabled);
    }
    // Nothing was given to the two places: they take no room.
    QVERIFY(!f.dock->captionPlace()->isVisible());
    QVERIFY(!f.dock->overlayPlace()->isVisible());
}

// The room key is the server's text: a long one must not push the controls
// out of the window.
void TestVoiceDock::longRoomKeyIsShortened() {
    Fixture f;
    QVERIFY(f.show());
    // 5 + 60 + 4 = 69 characters, well over the 40 that the shown text must stay under.
    const QString key = QStringLiteral("room-") + QString(60, u'7') + QStringLiteral("-end");
    f.dock->setState(voiceState(QStringLiteral("connected"), key));
    const QString shown = f.room()->text();
    // U+2026 is the ellipsis, which tells the person that something was cut.
    QVERIFY2(shown.size() < 40 && shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(QLatin1String("room-")));
    // The whole key stays within reach of the pointer and of a screen reader.
    QCOMPARE(f.room()->toolTip(), key);
    QCOMPARE(f.room()->accessibleName(), key);
}

void TestVoiceDock::placesShowWithContentWhileActive() {
    Fixture f;
    QVERIFY(f.show());
    auto *caption = new QLabel(QStringLiteral("caption panel"));
    // Content goes in through the place's own layout, which makes the place its parent. The dock
    // must notice it there, as no method of the dock is called.
    f.dock->captionPlace()->layout()->addWidget(caption);
    // Inactive: even a filled place stays hidden.
    QVERIFY(!f.dock->captionPlace()->isVisible());

    // The caption was added while the dock was inactive, so the state change alone must bring its
    // place out.
    f.dock->setState(connected());
    QVERIFY(f.dock->captionPlace()->isVisible());
    QVERIFY(caption->isVisible());
    QVERIFY(!f.dock->overlayPlace()->isVisible());

    auto *overlay = new QPushButton(QStringLiteral("overlay"));
    f.dock->overlayPlace()->layout()->addWidget(overlay);
    // The dock is already active, so adding content must show the place at once, without another
    // setState.
    QVERIFY(f.dock->overlayPlace()->isVisible());

    // Deleting the widget also takes it out of the layout. The place is empty again and must hide
    // at once.
    delete caption;
    QVERIFY(!f.dock->captionPlace()->isVisible());
    // The overlay still has its content, so here it is the inactive state that hides it.
    f.dock->setState(voiceState(QStringLiteral("idle")));
    QVERIFY(!f.dock->overlayPlace()->isVisible());
}

void TestVoiceDock::buttonsAsk() {
    Fixture f;
    QVERIFY(f.show());
    f.dock->setState(connected());
    QSignalSpy rooms(f.dock, &VoiceDock::roomsRequested);
    QSignalSpy leave(f.dock, &VoiceDock::leaveRequested);
    QSignalSpy mute(f.dock, &VoiceDock::muteToggled);

    // The room's name and the rooms button ask for the same thing, hence a count of two after one
    // click on each.
    QTest::mouseClick(f.room(), Qt::LeftButton);
    QTest::mouseClick(f.rooms(), Qt::LeftButton);
    QCOMPARE(rooms.count(), 2);
    QTest::mouseClick(f.leave(), Qt::LeftButton);
    QCOMPARE(leave.count(), 1);
    QTest::mouseClick(f.mute(), Qt::LeftButton);
    QCOMPARE(mute.count(), 1);
    // Clicks on the other buttons must not be taken for a hold.
    QCOMPARE(f.down->count() + f.up->count(), 0);

    // A button the state disables asks nothing.
    f.dock->setState(voiceState(QStringLiteral("leaving"), QStringLiteral("order-42"), false, false, false,
                                QStringLiteral("leave")));
    // Qt buttons ignore clicks while disabled, so both counts stay at one.
    QTest::mouseClick(f.leave(), Qt::LeftButton);
    QTest::mouseClick(f.mute(), Qt::LeftButton);
    QCOMPARE(leave.count(), 1);
    QCOMPARE(mute.count(), 1);
}

void TestVoiceDock::muteButtonIsPressedWhileMuted() {
    Fixture f;
    QVERIFY(f.show());
    QSignalSpy asked(f.dock, &VoiceDock::muteToggled);
    // The same interface is read again after each change, so its state must come live from the
    // button. Qt's accessibility cache owns it, and the test does not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.mute());
    QVERIFY(accessible);

    f.dock->setState(connected(true));
    QCOMPARE(f.mute()->text(), QStringLiteral("Unmute"));
    QCOMPARE(f.mute()->accessibleName(), QStringLiteral("Unmute"));
    QVERIFY(f.mute()->isChecked());
    // Both flags must follow the muted state and not the mouse: the button counts as pressed for
    // as long as the microphone is muted, though nobody holds it down.
    QVERIFY(accessible->state().pressed);
    QVERIFY(accessible->state().checked);

    // A click only asks: the button keeps showing the state it was given
    // until the flow answers with another one.
    QTest::mouseClick(f.mute(), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    QVERIFY(f.mute()->isChecked());
    QVERIFY(accessible->state().pressed);

    // The flow's answer. Text, check mark and accessible state change together with it.
    f.dock->setState(connected(false));
    QCOMPARE(f.mute()->text(), QStringLiteral("Mute"));
    QVERIFY(!f.mute()->isChecked());
    QVERIFY(!accessible->state().pressed);
    QVERIFY(!accessible->state().checked);

    // Assistive technology's press is the person's click.
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    // value(0) gives an empty text for an empty list, so a button without actions fails here and
    // does not crash.
    QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(asked.count(), 2);
    // As with the click, the press only asks: the count rose to two, but the button still shows
    // the unmuted state it was given.
    QVERIFY(!f.mute()->isChecked());
}

void TestVoiceDock::textsInTheDockLanguage_data() {
    QTest::addColumn<QString>("code");
    // Label, not connected, muted, unmute, hold to talk, leave, rooms and
    // devices.
    QTest::addColumn<QStringList>("expected");

    // The positions matter, as the test reads them by index. Index 4, the talk text, is read last
    // because it needs push-to-talk.
    const QStringList english{QStringLiteral("Persistent voice controls"),
                              QStringLiteral("Voice not connected"),
                              QStringLiteral("Microphone muted"),
                              QStringLiteral("Unmute"),
                              QStringLiteral("Hold to talk"),
                              QStringLiteral("Leave voice"),
                              QStringLiteral("Voice & devices")};
    // The dictionaries have Russian; the dock does not.
    QTest::newRow("ru") << QStringLiteral("ru") << english;
    QTest::newRow("en") << QStringLiteral("en") << english;
    QTest::newRow("zh-TW") << QStringLiteral("zh-TW")
                           << QStringList{QStringLiteral("常駐語音控制"), QStringLiteral("語音未連線"),
                                          QStringLiteral("麥克風已靜音"), QStringLiteral("取消靜音"),
                                          QStringLiteral("按住說話"),     QStringLiteral("退出語音"),
                                          QStringLiteral("語音與裝置")};
    QTest::newRow("zh-CN") << QStringLiteral("zh-CN")
                           << QStringList{QStringLiteral("常驻语音控制"), QStringLiteral("语音未连接"),
                                          QStringLiteral("麦克风已静音"), QStringLiteral("取消静音"),
                                          QStringLiteral("按住说话"),     QStringLiteral("退出语音"),
                                          QStringLiteral("语音与设备")};
    QTest::newRow("ms") << QStringLiteral("ms") << QStringList{QStringLiteral("Kawalan suara kekal"),
                                                               QStringLiteral("Suara tidak disambungkan"),
                                                               QStringLiteral("Mikrofon diredam"),
                                                               QStringLiteral("Nyahredam"),
                                                               QStringLiteral("Tahan untuk bercakap"),
                                                               QStringLiteral("Tinggalkan suara"),
                                                               QStringLiteral("Suara & peranti")};
}

void TestVoiceDock::textsInTheDockLanguage() {
    QFETCH(QString, code);
    QFETCH(QStringList, expected);

    // Built in one language and changed to the other: the texts follow the
    // change without a new state.
    Fixture f(code == QLatin1String("en") ? QStringLiteral("ja") : QStringLiteral("en"));
    QVERIFY(f.show());
    f.dock->setState(voiceState(QStringLiteral("idle")));
    // Connected, muted and without a room key: one state that shows the "not connected", "muted"
    // and "unmute" texts at once.
    f.dock->setState(voiceState(QStringLiteral("connected"), {}, false, true));
    f.language.change(code);

    QCOMPARE(f.dock->accessibleName(), expected.at(0));
    QCOMPARE(f.room()->text(), expected.at(1));
    QCOMPARE(f.status()->text(), expected.at(2));
    QCOMPARE(f.mute()->text(), expected.at(3));
    QCOMPARE(f.leave()->accessibleName(), expected.at(5));
    // The accessible name keeps the single "&", while the button's text doubles it: "Voice &
    // devices" is set as "Voice && devices".
    QCOMPARE(f.rooms()->accessibleName(), expected.at(6));
    // The "&" is shown, not taken as a mnemonic mark.
    QCOMPARE(f.rooms()->text(), QString(expected.at(6)).replace(u'&', QStringLiteral("&&")));
    // Mute and talk do not show together, so the talk text needs a push-to-talk state of its own.
    f.dock->setState(voiceState(QStringLiteral("connected"), {}, false, true, true));
    QCOMPARE(f.talk()->text(), expected.at(4));
    QCOMPARE(f.talk()->accessibleName(), expected.at(4));
}

// An interface tag, the dock language it must lead to, and that language's label as proof that the
// table was really read.
void TestVoiceDock::dockLanguageFromTheInterfaceTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("label");

    const QString traditional = QStringLiteral("常駐語音控制");
    const QString simplified = QStringLiteral("常驻语音控制");
    const QString english = QStringLiteral("Persistent voice controls");
    QTest::newRow("zh-HK") << QStringLiteral("zh-HK") << QStringLiteral("zh-TW") << traditional;
    // Case does not matter: "zh-tw" and "ZH-HANT" both lead to the table's own "zh-TW".
    QTest::newRow("zh-tw") << QStringLiteral("zh-tw") << QStringLiteral("zh-TW") << traditional;
    QTest::newRow("zh-Hant-MO") << QStringLiteral("zh-Hant-MO") << QStringLiteral("zh-TW") << traditional;
    QTest::newRow("ZH-HANT") << QStringLiteral("ZH-HANT") << QStringLiteral("zh-TW") << traditional;
    QTest::newRow("zh-SG") << QStringLiteral("zh-SG") << QStringLiteral("zh-CN") << simplified;
    // The script outweighs the region: "zh-HK" alone reads Traditional, but with "Hans" in the tag
    // it reads Simplified.
    QTest::newRow("zh-Hans-HK") << QStringLiteral("zh-Hans-HK") << QStringLiteral("zh-CN") << simplified;
    // Without a script or a region, Chinese reads Simplified.
    QTest::newRow("zh") << QStringLiteral("zh") << QStringLiteral("zh-CN") << simplified;
    QTest::newRow("ms-MY") << QStringLiteral("ms-MY") << QStringLiteral("ms")
                           << QStringLiteral("Kawalan suara kekal");
    QTest::newRow("es-MX") << QStringLiteral("es-MX") << QStringLiteral("es")
                           << QStringLiteral("Controles de voz permanentes");
    QTest::newRow("ja-JP") << QStringLiteral("ja-JP") << QStringLiteral("ja")
                           << QStringLiteral("常時表示の音声コントロール");
    QTest::newRow("ko-KR") << QStringLiteral("ko-KR") << QStringLiteral("ko")
                           << QStringLiteral("상시 음성 컨트롤");
    // Languages the dock has no words for, and an empty tag, fall back to English.
    QTest::newRow("fr") << QStringLiteral("fr") << QStringLiteral("en") << english;
    QTest::newRow("ru-RU") << QStringLiteral("ru-RU") << QStringLiteral("en") << english;
    QTest::newRow("empty") << QString() << QStringLiteral("en") << english;
}

void TestVoiceDock::dockLanguageFromTheInterfaceTag() {
    QFETCH(QString, tag);
    QFETCH(QString, language);
    QFETCH(QString, label);
    QCOMPARE(VoiceDockText::language(tag), language);
    QCOMPARE(VoiceDockText::text(VoiceDockText::language(tag), Entry::Label), label);

    // Every language of the table has words of its own for every text, and
    // a code outside it reads English.
    for (int i = 0; i < int(Entry::Count); ++i) {
        const auto entry = Entry(i);
        const QString own = VoiceDockText::text(language, entry);
        const QString inEnglish = VoiceDockText::text(QStringLiteral("en"), entry);
        QVERIFY(!own.isEmpty());
        // Catches an English text left in another language's column. A translation that happens to
        // equal the English one would fail here too.
        if (language != QLatin1String("en"))
            QVERIFY2(own != inEnglish, qPrintable(own));
        // text() takes a code of the table and does not resolve tags. "ja-JP-x" reads English
        // although it begins with "ja", so a tag has to go through language() first.
        QCOMPARE(
            VoiceDockText::text(tag.isEmpty() ? QStringLiteral("fr") : tag + QStringLiteral("-x"), entry),
            inEnglish);
    }
}

void TestVoiceDock::heldKeyTalksOnce_data() {
    QTest::addColumn<int>("key");
    // X11 sends a release before every repeated press.
    QTest::addColumn<bool>("repeatReleases");

    // Space, Return and Enter must all work as the talk key, each row with one of the two ways a
    // held key repeats.
    QTest::newRow("Space") << int(Qt::Key_Space) << false;
    QTest::newRow("Space, X11 repeat") << int(Qt::Key_Space) << true;
    QTest::newRow("Return") << int(Qt::Key_Return) << false;
    QTest::newRow("Enter, X11 repeat") << int(Qt::Key_Enter) << true;
}

void TestVoiceDock::heldKeyTalksOnce() {
    QFETCH(int, key);
    QFETCH(bool, repeatReleases);
    const auto code = Qt::Key(key);

    Fixture f;
    QVERIFY(f.show());
    f.dock->setState(connected(true, true));
    f.talk()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.talk());

    // The first press, not marked as a repeat, starts the hold.
    f.key(true, code);
    QCOMPARE(f.down->count(), 1);
    // Five repeats stand for a key held down. Their presses must not start new holds, and on X11
    // their releases, also marked as repeats, must not end the one that runs.
    for (int i = 0; i < 5; ++i) {
        if (repeatReleases)
            f.key(false, code, true);
        f.key(true, code, true);
    }
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 0);
    QVERIFY(f.talk()->isDown());
    // The release without the repeat mark is the real one and ends the hold.
    f.key(false, code);
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 1);
    QVERIFY(!f.talk()->isDown());

    // A release, or the repeats of a key held before the focus came here,
    // start nothing and end nothing.
    f.key(false, code);
    // A repeat whose first press the button did not see must not start a hold, so the release
    // after it has nothing to end. Both counts stay at one.
    f.key(true, code, true);
    f.key(false, code);
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 1);
}

// 14 rows in all: five endings for the pointer and the same five for Space, one for the pointer
// leaving, and three for a background window.
void TestVoiceDock::holdEnds_data() {
    QTest::addColumn<bool>("byPointer");
    QTest::addColumn<bool>("background");
    // "release", "leave" (the pointer moved off the button), "focus",
    // "reconnecting" (the button disabled), "mode" (push-to-talk off: the
    // button hidden), "inactive" (the whole dock's controls hidden).
    QTest::addColumn<QString>("end");

    for (const bool pointer : {true, false}) {
        const char *by = pointer ? "pointer" : "Space";
        for (const char *end : {"release", "focus", "reconnecting", "mode", "inactive"})
            QTest::addRow("%s, %s", by, end) << pointer << false << QString::fromLatin1(end);
    }
    // A pointer row alone, as a key has no position that could leave the button.
    QTest::newRow("pointer, leave") << true << false << QStringLiteral("leave");
    // A window in the background has no focus to lose: the button itself
    // ends the hold when it goes.
    for (const char *end : {"reconnecting", "mode", "inactive"})
        QTest::addRow("pointer, background window, %s", end) << true << true << QString::fromLatin1(end);
}

void TestVoiceDock::holdEnds() {
    QFETCH(bool, byPointer);
    QFETCH(bool, background);
    QFETCH(QString, end);

    Fixture f;
    QVERIFY(f.show());
    f.dock->setState(connected(true, true));
    f.talk()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.talk());
    // Declared for all rows but shown only for the background ones. Coming after the fixture, it
    // is destroyed first.
    QWidget front;
    if (background) {
        // The second window takes the activation before the press. The talk button then has no
        // focus, so a focus loss cannot be what ends the hold, and the disabling or hiding has to
        // do it.
        front.show();
        front.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&front));
        QVERIFY(!f.talk()->hasFocus());
    }
    const QPoint centre = f.talk()->rect().center();

    // The mouse press goes straight to the button, so it also works with the window in the
    // background. The key goes to the window's focus, which is why no Space row runs there.
    if (byPointer)
        QTest::mousePress(f.talk(), Qt::LeftButton, {}, centre);
    else
        f.key(true, Qt::Key_Space);
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 0);

    if (end == QLatin1String("release")) {
        if (byPointer)
            QTest::mouseRelease(f.talk(), Qt::LeftButton, {}, centre);
        else
            f.key(false, Qt::Key_Space);
    } else if (end == QLatin1String("leave")) {
        // Three button heights below the centre, while the lower edge is only half a height away.
        QTest::mouseMove(f.talk(), centre + QPoint(0, f.talk()->height() * 3));
    } else if (end == QLatin1String("focus")) {
        f.elsewhere->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), f.elsewhere);
    } else if (end == QLatin1String("reconnecting")) {
        // Still the same room in push-to-talk mode, so the button stays visible and the disabling
        // is what must end the hold.
        f.dock->setState(
            voiceState(QStringLiteral("connected"), QStringLiteral("order-42"), true, false, true));
        QVERIFY(!f.talk()->isEnabled());
    } else if (end == QLatin1String("mode")) {
        // The dock stays active and swaps talk for mute: the held button is hidden, not disabled.
        f.dock->setState(connected(false, false));
        QVERIFY(!f.talk()->isVisible());
    } else {
        // Push-to-talk stays on here, so it is the inactive dock that hides the button and not a
        // change of mode.
        f.dock->setState(voiceState(QStringLiteral("idle"), {}, false, false, true));
        QVERIFY(!f.talk()->isVisible());
    }
    // Checked right after the change: each ending must send exactly one up, or the microphone
    // could stay open after the hold.
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 1);
    QVERIFY(!f.talk()->isDown());

    // The pointer or key let go afterwards ends nothing more.
    if (byPointer)
        QTest::mouseRelease(f.talk(), Qt::LeftButton, {}, centre);
    else
        f.key(false, Qt::Key_Space);
    // In the "release" rows this is a second release, in the others the first one. Neither may
    // send another up.
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 1);
}

// Network reports arrive every two seconds, held talk key or not: they
// change texts in place, and a hold goes on through them.
void TestVoiceDock::stateUpdatesKeepTheWidgetsAndTheHold() {
    Fixture f;
    QVERIFY(f.show());
    f.dock->setState(connected(true, true));
    // Keeps the pointers of all the dock's children. Equal lists at the end mean that no widget
    // was added, removed or replaced on the way.
    const QList<QWidget *> before = f.dock->findChildren<QWidget *>();
    f.talk()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), f.talk());
    f.key(true, Qt::Key_Space);

    // Unmuted, as the flow would report once the held key has opened the microphone. The status
    // must follow to "Microphone active".
    VoiceFlowState report = connected(false, true);
    // Each round changes values that the dock's layout does not depend on: quality 1 to 3, round
    // trip 41 to 43 ms, and one more member each time.
    for (int i = 1; i <= 3; ++i) {
        report.snapshot.uplinkNetworkQuality = i;
        report.snapshot.downlinkRttMs = 40 + i;
        report.snapshot.remoteUserIds.append(QStringLiteral("user-%1").arg(i));
        f.dock->setState(report);
        QCOMPARE(f.status()->text(), QStringLiteral("Microphone active"));
    }
    QCOMPARE(f.dock->findChildren<QWidget *>(), before);
    // Focus, pressed look and an up count of zero together show that the hold survived. A rebuilt
    // or briefly disabled button would have lost at least one of them.
    QCOMPARE(QApplication::focusWidget(), f.talk());
    QVERIFY(f.talk()->isDown());
    QCOMPARE(f.up->count(), 0);

    // The hold is still a working one: its release sends the single up.
    f.key(false, Qt::Key_Space);
    QCOMPARE(f.down->count(), 1);
    QCOMPARE(f.up->count(), 1);
}

// These tests need the full widget application, for windows, focus and accessibility.
QTEST_MAIN(TestVoiceDock)
#include "tst_voicedock.moc"
