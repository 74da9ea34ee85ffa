// The voice flow's global push-to-talk key over the host channel: a real
// HostBridge of the main window and real preferences on a file of their
// own; the shell's global-shortcut service is a small stand-in that records
// what was asked of it and plays the person pressing the key.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "support/ShellShortcuts.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/voice/PushToTalkHotkey.h"

#include <QMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace quolm;
using namespace quolm::ui;
using quolm::test::ShellShortcuts;

namespace {

const QString hotkeyPreference = QStringLiteral("quolm-gaming:voice-ptt-hotkey");

// The main window's preferences and bridge, as the application owns them;
// outside the Host the bridge has no channel.
struct Rig {
    explicit Rig(std::optional<QString> stored = std::nullopt, bool insideHost = true)
        : preferences(directory.filePath(QStringLiteral("preferences.ini")))
        , bridge(insideHost ? &shell : nullptr, labels::main) {
        if (stored)
            preferences.setValue(hotkeyPreference, *stored);
        hotkey = std::make_unique<PushToTalkHotkey>(bridge, preferences);
    }
    std::optional<QString> stored() const { return preferences.value(hotkeyPreference); }

    QTemporaryDir directory;
    Preferences preferences;
    ShellShortcuts shell;
    HostBridge bridge;
    std::unique_ptr<PushToTalkHotkey> hotkey;
};

} // namespace

class TestPushToTalkHotkey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedKeyIsReadOnce_data();
    void storedKeyIsReadOnce();
    void choosingAKeyWhileOnStoresAndReRegisters();
    void choosingAKeyWhileOffRegistersNothing();
    void onlyTheSevenKeysCanBeChosen_data();
    void onlyTheSevenKeysCanBeChosen();
    void refusalKeepsTheServiceText();
    void turningOffGivesTheKeyBack_data();
    void turningOffGivesTheKeyBack();
    void outsideTheHostNothingIsRegistered();
    void onlyItsOwnKeyEventsCount_data();
    void onlyItsOwnKeyEventsCount();
    void aKeyChangeUnderAHeldKeyEndsTheTalk();
    void stopAndDestructionGiveTheKeyBack();
};

void TestPushToTalkHotkey::storedKeyIsReadOnce_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<QString>("key");
    QTest::newRow("nothing stored") << std::optional<QString>() << "F8";
    QTest::newRow("F5 is not one of the seven") << std::optional<QString>("F5") << "F8";
    QTest::newRow("F13") << std::optional<QString>("F13") << "F8";
    QTest::newRow("F6, the first") << std::optional<QString>("F6") << "F6";
    QTest::newRow("F12, the last") << std::optional<QString>("F12") << "F12";
    QTest::newRow("empty") << std::optional<QString>("") << "F8";
    // The store holds what this client wrote: nothing is read loosely.
    QTest::newRow("lower case") << std::optional<QString>("f10") << "F8";
    QTest::newRow("padded") << std::optional<QString>(" F10") << "F8";
    QTest::newRow("a combination") << std::optional<QString>("Control+F10") << "F8";
}

void TestPushToTalkHotkey::storedKeyIsReadOnce() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(QString, key);
    Rig rig(stored);
    QCOMPARE(rig.hotkey->key(), key);
    QCOMPARE(PushToTalkHotkey::normalise(stored.value_or(QString())), key);
    // Reading writes nothing back; registering stores the key it registers.
    QCOMPARE(rig.stored(), stored);
    QVERIFY(rig.shell.calls.isEmpty());

    // Once read, a later change of the store is not looked at.
    rig.preferences.setValue(hotkeyPreference, QStringLiteral("F11"));
    rig.hotkey->setWanted(true);
    QCOMPARE(rig.shell.calls, QStringList{"register main " + key});
    QCOMPARE(rig.stored(), std::optional<QString>(key));
    QVERIFY(rig.hotkey->registered());
}

void TestPushToTalkHotkey::choosingAKeyWhileOnStoresAndReRegisters() {
    Rig rig(QStringLiteral("F5"));
    rig.hotkey->setWanted(true);
    const int first = rig.shell.idOf(QStringLiteral("F8"));
    QVERIFY(first > 0);
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);

    rig.hotkey->setKey(QStringLiteral("F10"));
    // The old key goes before the new one comes: a service that allows one
    // key per window would refuse the other order.
    QCOMPARE(rig.shell.calls,
             (QStringList{"register main F8", QStringLiteral("unregister main %1").arg(first),
                          "register main F10"}));
    QCOMPARE(rig.shell.held.values(), QStringList{"F10"});
    QCOMPARE(rig.stored(), std::optional<QString>("F10"));
    QCOMPARE(rig.hotkey->key(), QStringLiteral("F10"));
    QVERIFY(rig.hotkey->registered());
    QVERIFY(rig.hotkey->error().isEmpty());
    QCOMPARE(changed.count(), 1);

    // The same key again changes nothing.
    rig.shell.calls.clear();
    rig.hotkey->setKey(QStringLiteral("F10"));
    QVERIFY(rig.shell.calls.isEmpty());

    // The next start reads the new key.
    PushToTalkHotkey next(rig.bridge, rig.preferences);
    QCOMPARE(next.key(), QStringLiteral("F10"));
}

void TestPushToTalkHotkey::choosingAKeyWhileOffRegistersNothing() {
    Rig rig;
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);
    rig.hotkey->setKey(QStringLiteral("F9"));
    QCOMPARE(rig.hotkey->key(), QStringLiteral("F9"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(rig.shell.calls.isEmpty());
    // Stored with the registration only.
    QCOMPARE(rig.stored(), std::nullopt);

    rig.hotkey->setWanted(true);
    QCOMPARE(rig.shell.calls, QStringList{"register main F9"});
    QCOMPARE(rig.stored(), std::optional<QString>("F9"));
}

void TestPushToTalkHotkey::onlyTheSevenKeysCanBeChosen_data() {
    QTest::addColumn<QString>("choice");
    QTest::newRow("F5") << "F5";
    QTest::newRow("F13") << "F13";
    QTest::newRow("lower case") << "f9";
    QTest::newRow("empty") << "";
    QTest::newRow("a combination") << "Control+F9";
}

void TestPushToTalkHotkey::onlyTheSevenKeysCanBeChosen() {
    QFETCH(QString, choice);
    Rig rig;
    rig.hotkey->setWanted(true);
    rig.shell.calls.clear();
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);
    rig.hotkey->setKey(choice);
    QCOMPARE(rig.hotkey->key(), QStringLiteral("F8"));
    QVERIFY(rig.shell.calls.isEmpty());
    QCOMPARE(changed.count(), 0);
    QVERIFY(rig.hotkey->registered());
}

void TestPushToTalkHotkey::refusalKeepsTheServiceText() {
    Rig rig;
    const QString sentence = QStringLiteral("F8 is already in use by another application");
    rig.shell.refusal = sentence;
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);
    rig.hotkey->setWanted(true);
    QVERIFY(!rig.hotkey->registered());
    QCOMPARE(rig.hotkey->error(), sentence);
    QCOMPARE(changed.count(), 1);
    // The key was stored before it was offered.
    QCOMPARE(rig.stored(), std::optional<QString>("F8"));

    // Another key the service takes: registered, the text gone; nothing was
    // held, so nothing is given back.
    rig.shell.refusal.reset();
    rig.shell.calls.clear();
    rig.hotkey->setKey(QStringLiteral("F9"));
    QCOMPARE(rig.shell.calls, QStringList{"register main F9"});
    QVERIFY(rig.hotkey->registered());
    QVERIFY(rig.hotkey->error().isEmpty());

    // Refused again: the earlier registration was given back first.
    rig.shell.refusal = QStringLiteral("F10 is already in use by another application");
    rig.hotkey->setKey(QStringLiteral("F10"));
    QVERIFY(!rig.hotkey->registered());
    QCOMPARE(rig.hotkey->error(), *rig.shell.refusal);
    QVERIFY(rig.shell.held.isEmpty());
}

void TestPushToTalkHotkey::turningOffGivesTheKeyBack_data() {
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("unregisterFails");
    QTest::newRow("registered") << false << false;
    QTest::newRow("registered, the service fails to give it back") << false << true;
    QTest::newRow("refused") << true << false;
}

void TestPushToTalkHotkey::turningOffGivesTheKeyBack() {
    QFETCH(bool, refused);
    QFETCH(bool, unregisterFails);
    Rig rig;
    if (refused)
        rig.shell.refusal = QStringLiteral("no");
    rig.shell.unregisterFails = unregisterFails;
    rig.hotkey->setWanted(true);
    const int id = rig.shell.idOf(QStringLiteral("F8"));
    rig.shell.calls.clear();
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);

    rig.hotkey->setWanted(false);
    QCOMPARE(rig.shell.calls,
             refused ? QStringList{} : QStringList{QStringLiteral("unregister main %1").arg(id)});
    QVERIFY(!rig.hotkey->registered());
    QVERIFY(rig.hotkey->error().isEmpty());
    QCOMPARE(changed.count(), 1);

    // Off again changes nothing; on again registers afresh.
    rig.hotkey->setWanted(false);
    QCOMPARE(changed.count(), 1);
    rig.shell.refusal.reset();
    rig.hotkey->setWanted(true);
    QVERIFY(rig.hotkey->registered());
}

void TestPushToTalkHotkey::outsideTheHostNothingIsRegistered() {
    Rig rig(QStringLiteral("F7"), false);
    QVERIFY(!rig.bridge.insideHost());
    QSignalSpy changed(rig.hotkey.get(), &PushToTalkHotkey::changed);
    rig.hotkey->setWanted(true);
    QVERIFY(!rig.hotkey->registered());
    QVERIFY(rig.hotkey->error().isEmpty());
    rig.hotkey->setKey(QStringLiteral("F10"));
    QCOMPARE(rig.hotkey->key(), QStringLiteral("F10"));
    QVERIFY(!rig.hotkey->registered());
    QVERIFY(rig.hotkey->error().isEmpty());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rig.stored(), std::optional<QString>("F7"));
    rig.hotkey->setWanted(false);
    rig.hotkey->stop();
}

void TestPushToTalkHotkey::onlyItsOwnKeyEventsCount_data() {
    QTest::addColumn<int>("idOffset");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("counts");
    QTest::newRow("its own key") << 0 << labels::main << true;
    QTest::newRow("another registration of the window") << 1 << labels::main << false;
    QTest::newRow("the same id for another window") << 0 << labels::voiceCaptions << false;
}

void TestPushToTalkHotkey::onlyItsOwnKeyEventsCount() {
    QFETCH(int, idOffset);
    QFETCH(QString, label);
    QFETCH(bool, counts);
    Rig rig;
    rig.hotkey->setWanted(true);
    const int id = rig.shell.idOf(QStringLiteral("F8")) + idOffset;
    QSignalSpy pressed(rig.hotkey.get(), &PushToTalkHotkey::pressed);
    QSignalSpy released(rig.hotkey.get(), &PushToTalkHotkey::released);

    rig.shell.key(id, true, label);
    QCOMPARE(pressed.count(), counts ? 1 : 0);
    QCOMPARE(released.count(), 0);
    rig.shell.key(id, false, label);
    QCOMPARE(pressed.count(), counts ? 1 : 0);
    QCOMPARE(released.count(), counts ? 1 : 0);

    // Once given back, a late event of the old registration is nobody's.
    rig.hotkey->setWanted(false);
    rig.shell.key(id, true, label);
    rig.shell.key(id, false, label);
    QCOMPARE(pressed.count(), counts ? 1 : 0);
    QCOMPARE(released.count(), counts ? 1 : 0);
}

void TestPushToTalkHotkey::aKeyChangeUnderAHeldKeyEndsTheTalk() {
    Rig rig;
    rig.hotkey->setWanted(true);
    const int old = rig.shell.idOf(QStringLiteral("F8"));
    QSignalSpy released(rig.hotkey.get(), &PushToTalkHotkey::released);
    rig.shell.key(old, true);
    // No release comes for a key given back while held.
    rig.hotkey->setKey(QStringLiteral("F9"));
    QCOMPARE(released.count(), 1);
    rig.shell.key(old, false);
    QCOMPARE(released.count(), 1);

    // A key tapped and let go before the change ends nothing more.
    const int current = rig.shell.idOf(QStringLiteral("F9"));
    rig.shell.key(current, true);
    rig.shell.key(current, false);
    QCOMPARE(released.count(), 2);
    rig.hotkey->setKey(QStringLiteral("F10"));
    QCOMPARE(released.count(), 2);
}

void TestPushToTalkHotkey::stopAndDestructionGiveTheKeyBack() {
    Rig rig;
    rig.hotkey->setWanted(true);
    QCOMPARE(rig.shell.held.size(), 1);
    rig.hotkey->stop();
    QVERIFY(rig.shell.held.isEmpty());
    QVERIFY(!rig.hotkey->registered());
    // The shell has ended: nothing is registered any more.
    rig.hotkey->setWanted(false);
    rig.hotkey->setWanted(true);
    rig.hotkey->setKey(QStringLiteral("F11"));
    QVERIFY(rig.shell.held.isEmpty());
    QVERIFY(!rig.hotkey->registered());

    PushToTalkHotkey another(rig.bridge, rig.preferences);
    {
        PushToTalkHotkey destroyed(rig.bridge, rig.preferences);
        destroyed.setWanted(true);
        QCOMPARE(rig.shell.held.size(), 1);
    }
    QVERIFY(rig.shell.held.isEmpty());
}

QTEST_MAIN(TestPushToTalkHotkey)
#include "tst_pushtotalkhotkey.moc"
