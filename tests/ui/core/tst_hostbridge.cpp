#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"
#include "ui/core/HostBridge.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;

namespace {

// Runs a bridge call to its end and answers its result or the code it raised.
QString outcome(ui::HostBridge &bridge, const QString &command, const QJsonObject &args) {
    try {
        const QJsonValue value = test::awaitTask(bridge.invoke(command, args));
        return QStringLiteral("ok:") +
               (value.isNull() ? QStringLiteral("null") : value.toVariant().toString());
    } catch (const Failure &failure) {
        return QStringLiteral("failed:") + failure.code();
    }
}

} // namespace

class TestHostBridge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsCarryTheWindowLabel();
    void eventsReachOnlyTheirWindow();
    void outsideTheHostNothingIsCalled();
};

void TestHostBridge::callsCarryTheWindowLabel() {
    host::CommandBus bus;
    host::BackgroundState background;
    host::registerShellCommands(bus, background);
    bus.registerCommand({QStringLiteral("test_whoami"),
                         {},
                         {{QStringLiteral("main")}, QStringLiteral("MAIN_WINDOW_REQUIRED")},
                         [](host::CommandCall call) -> QCoro::Task<QJsonValue> { co_return call.caller; }});

    ui::HostBridge main(&bus, QStringLiteral("main"));
    ui::HostBridge captions(&bus, QStringLiteral("voice-captions"));
    QVERIFY(main.insideHost());

    QCOMPARE(outcome(main, QStringLiteral("test_whoami"), {}), QStringLiteral("ok:main"));
    QCOMPARE(outcome(captions, QStringLiteral("test_whoami"), {}),
             QStringLiteral("failed:MAIN_WINDOW_REQUIRED"));
    QCOMPARE(outcome(captions, QStringLiteral("set_background_run"), {{QStringLiteral("enabled"), true}}),
             QStringLiteral("ok:null"));
    QVERIFY(background.enabled());
    QCOMPARE(
        outcome(main, QStringLiteral("voice_overlay_smoke_result"),
                {{QStringLiteral("check"), QStringLiteral("captions")}, {QStringLiteral("passed"), true}}),
        QStringLiteral("failed:TEST_BUILD_REQUIRED"));
}

void TestHostBridge::eventsReachOnlyTheirWindow() {
    host::CommandBus bus;
    ui::HostBridge main(&bus, QStringLiteral("main"));
    ui::HostBridge controls(&bus, QStringLiteral("voice-controls"));
    QSignalSpy mainEvents(&main, &ui::HostBridge::hostEvent);
    QSignalSpy controlsEvents(&controls, &ui::HostBridge::hostEvent);

    bus.emitEvent({QStringLiteral("main"), QStringLiteral("voice-captions")},
                  QStringLiteral("quolm-voice-overlay-state"), QJsonObject{{QStringLiteral("open"), true}});

    QCOMPARE(mainEvents.size(), 1);
    QCOMPARE(mainEvents[0][0].toString(), QStringLiteral("quolm-voice-overlay-state"));
    QCOMPARE(mainEvents[0][1].value<QJsonValue>().toObject().value(QStringLiteral("open")), QJsonValue(true));
    QCOMPARE(controlsEvents.size(), 0);
}

void TestHostBridge::outsideTheHostNothingIsCalled() {
    ui::HostBridge bridge(nullptr, QStringLiteral("main"));
    QVERIFY(!bridge.insideHost());
    QCOMPARE(outcome(bridge, QStringLiteral("set_background_run"), {{QStringLiteral("enabled"), true}}),
             QStringLiteral("failed:HOST_UNAVAILABLE"));
}

QTEST_GUILESS_MAIN(TestHostBridge)
#include "tst_hostbridge.moc"
