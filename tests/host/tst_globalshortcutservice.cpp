// The shell's global-shortcut service as the UI layer reaches it: through
// the Host's channel and real window bridges, on a key-watcher double that
// plays the person at the keyboard. In the hardest case the recovery
// shortcut's registration sits on the same double, and still stays out of
// the windows' reach.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "host/ApplicationContext.h"
#include "host/Host.h"
#include "host/HostWindow.h"
#include "support/FailureOf.h"
#include "support/FakeGlobalShortcuts.h"
#include "ui/core/HostBridge.h"
#include "ui/voice/OverlayBridge.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quolm;
using namespace quolm::host;

namespace {

const QString recoveryKeys = QStringLiteral("Control+Shift+F10");

// An overlay window's bridge has no way to the service at all.
template <typename Bridge>
concept CanRegisterShortcuts = requires(Bridge &bridge) {
    bridge.registerGlobalShortcut(QString());
};
static_assert(CanRegisterShortcuts<ui::HostBridge>);
static_assert(!CanRegisterShortcuts<ui::OverlayBridge>);

struct Rig {
    // recoveryOnTheSameWatcher: the recovery shortcut registers on the key
    // watcher too, so that the two share one set of ids.
    explicit Rig(bool withWatcher = true, bool recoveryOnTheSameWatcher = true) {
        HostPlatform platform{nullptr, [] { return true; }, [](int) {}};
        platform.shortcuts = recoveryOnTheSameWatcher ? &keys : &grabs;
        platform.keyWatch = withWatcher ? &keys : nullptr;
        host =
            std::make_unique<Host>(ApplicationContext::build(HostConfig::fromBuild()), std::move(platform));
        host->start([](HostWindow &, HostChannel &) {});
        main = std::make_unique<ui::HostBridge>(&host->commands(), labels::main);
        captions = std::make_unique<ui::HostBridge>(&host->commands(), labels::voiceCaptions);
    }
    HostChannel &channel() { return host->commands(); }

    test::FakeGlobalShortcuts keys;
    test::FakeGlobalShortcuts grabs;
    std::unique_ptr<Host> host;
    std::unique_ptr<ui::HostBridge> main;
    std::unique_ptr<ui::HostBridge> captions;
};

// What a bridge received: "41 Pressed".
QStringList received(const QSignalSpy &spy) {
    QStringList lines;
    for (const QList<QVariant> &arguments : spy)
        lines.append(QStringLiteral("%1 %2").arg(arguments.at(0).toInt()).arg(arguments.at(1).toString()));
    return lines;
}

} // namespace

class TestGlobalShortcutService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyTheMainWindowRegisters_data();
    void onlyTheMainWindowRegisters();
    void theWatchersRefusalArrivesAsItsSentence_data();
    void theWatchersRefusalArrivesAsItsSentence();
    void withoutAWatcherEveryRegistrationIsRefused();
    void aWindowGivesBackOnlyItsOwn();
    void keyEventsGoToTheOwnerOnly();
    void theRecoveryGrabStaysApart();
    void theHostsEndGivesEverythingBack();
};

void TestGlobalShortcutService::onlyTheMainWindowRegisters_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("failure");
    QTest::newRow("main") << labels::main << "";
    QTest::newRow("captions overlay") << labels::voiceCaptions << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("controls overlay") << labels::voiceControls << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("no label") << ""
                              << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("labels are exact") << "Main"
                                      << "MAIN_WINDOW_REQUIRED";
}

void TestGlobalShortcutService::onlyTheMainWindowRegisters() {
    QFETCH(QString, caller);
    QFETCH(QString, failure);
    Rig rig;
    int id = -1;
    const std::optional<QString> raised =
        test::failureOf([&] { id = rig.channel().registerGlobalShortcut(caller, QStringLiteral("F8")); });
    QCOMPARE(raised.value_or(QString()), failure);
    QCOMPARE(rig.keys.idOf(QStringLiteral("F8")), failure.isEmpty() ? id : -1);
}

void TestGlobalShortcutService::theWatchersRefusalArrivesAsItsSentence_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<std::optional<QString>>("refusal");
    QTest::addColumn<QString>("failure");
    QTest::newRow("not a combination")
        << "Hyper+F8" << std::optional<QString>() << "\"Hyper+F8\" is not a key combination";
    QTest::newRow("the watcher refuses")
        << "F8" << std::optional<QString>("F8 is already registered") << "F8 is already registered";
}

void TestGlobalShortcutService::theWatchersRefusalArrivesAsItsSentence() {
    QFETCH(QString, keys);
    QFETCH(std::optional<QString>, refusal);
    QFETCH(QString, failure);
    Rig rig(true, false);
    rig.keys.refusal = refusal;
    QCOMPARE(test::failureOf([&] { rig.main->registerGlobalShortcut(keys); }),
             std::optional<QString>(failure));
    QVERIFY(rig.keys.registered.isEmpty());
}

void TestGlobalShortcutService::withoutAWatcherEveryRegistrationIsRefused() {
    Rig rig(false, false);
    QCOMPARE(test::failureOf([&] { rig.main->registerGlobalShortcut(QStringLiteral("F8")); }),
             std::optional<QString>("GLOBAL_SHORTCUTS_UNAVAILABLE"));
    // Outside the Host the bridge has no channel to ask.
    ui::HostBridge outside(nullptr, labels::main);
    QCOMPARE(test::failureOf([&] { outside.registerGlobalShortcut(QStringLiteral("F8")); }),
             std::optional<QString>("HOST_UNAVAILABLE"));
    outside.unregisterGlobalShortcut(1);
}

void TestGlobalShortcutService::aWindowGivesBackOnlyItsOwn() {
    Rig rig;
    const int recovery = rig.keys.idOf(recoveryKeys);
    QVERIFY(recovery > 0);
    const int talk = rig.main->registerGlobalShortcut(QStringLiteral("F8"));

    rig.captions->unregisterGlobalShortcut(talk);
    rig.channel().unregisterGlobalShortcut(labels::voiceControls, talk);
    QCOMPARE(rig.keys.idOf(QStringLiteral("F8")), talk);
    // The recovery shortcut is nobody's registration through the channel.
    rig.main->unregisterGlobalShortcut(recovery);
    QCOMPARE(rig.keys.idOf(recoveryKeys), recovery);
    // An id never handed out.
    rig.main->unregisterGlobalShortcut(talk + 100);
    QCOMPARE(rig.keys.registered.size(), 2);

    rig.main->unregisterGlobalShortcut(talk);
    QCOMPARE(rig.keys.idOf(QStringLiteral("F8")), -1);
    QCOMPARE(rig.keys.idOf(recoveryKeys), recovery);
}

void TestGlobalShortcutService::keyEventsGoToTheOwnerOnly() {
    Rig rig;
    const int talk = rig.main->registerGlobalShortcut(QStringLiteral("F8"));
    QSignalSpy toMain(rig.main.get(), &ui::HostBridge::globalShortcut);
    QSignalSpy toCaptions(rig.captions.get(), &ui::HostBridge::globalShortcut);
    QSignalSpy onTheChannel(&rig.channel(), &HostChannel::globalShortcutChanged);

    Q_EMIT rig.keys.pressed(talk);
    Q_EMIT rig.keys.released(talk);
    QCOMPARE(received(toMain),
             (QStringList{QStringLiteral("%1 Pressed").arg(talk), QStringLiteral("%1 Released").arg(talk)}));
    QCOMPARE(toCaptions.count(), 0);
    QCOMPARE(onTheChannel.count(), 2);
    QCOMPARE(onTheChannel.at(0).at(0).toString(), labels::main);

    // Keys of registrations that are not the windows' go nowhere.
    Q_EMIT rig.keys.pressed(rig.keys.idOf(recoveryKeys));
    Q_EMIT rig.keys.pressed(talk + 100);
    rig.main->unregisterGlobalShortcut(talk);
    Q_EMIT rig.keys.released(talk);
    QCOMPARE(onTheChannel.count(), 2);
    QCOMPARE(toMain.count(), 2);
}

void TestGlobalShortcutService::theRecoveryGrabStaysApart() {
    // As the application builds it: the recovery shortcut grabs on its own
    // platform object, the windows' keys are watched on the other.
    Rig rig(true, false);
    QCOMPARE(rig.grabs.registered.values(), QStringList{recoveryKeys});
    const int talk = rig.main->registerGlobalShortcut(QStringLiteral("F8"));
    QCOMPARE(rig.keys.registered.values(), QStringList{"F8"});
    QCOMPARE(rig.grabs.registered.values(), QStringList{recoveryKeys});
    QSignalSpy toMain(rig.main.get(), &ui::HostBridge::globalShortcut);
    Q_EMIT rig.grabs.pressed(talk);
    QCOMPARE(toMain.count(), 0);
}

void TestGlobalShortcutService::theHostsEndGivesEverythingBack() {
    auto rig = std::make_unique<Rig>(true, false);
    rig->main->registerGlobalShortcut(QStringLiteral("F8"));
    rig->main->registerGlobalShortcut(QStringLiteral("F9"));
    QCOMPARE(rig->keys.registered.size(), 2);
    rig->main.reset();
    rig->captions.reset();
    rig->host.reset();
    QVERIFY(rig->keys.registered.isEmpty());
}

QTEST_MAIN(TestGlobalShortcutService)
#include "tst_globalshortcutservice.moc"
