#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "host/BackgroundState.h"
#include "host/CommandBus.h"
#include "host/ShellCommands.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <stdexcept>

using namespace quolm;
using namespace quolm::host;

namespace {

QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// A command table with the shell's own commands and a few commands that
// exist only here, to exercise the rules no shipped command shows yet.
struct Fixture {
    CommandBus bus;
    BackgroundState background;
    QStringList bodiesRun;
    QJsonObject lastArgs;

    Fixture() {
        registerShellCommands(bus, background);
        bus.registerCommand({
            QStringLiteral("test_main_only"),
            {{QStringLiteral("text"), JsonKind::String},
             {QStringLiteral("count"), JsonKind::Number, /*optional*/ true}},
            {{QStringLiteral("main")}, QStringLiteral("MAIN_WINDOW_REQUIRED")},
            [this](CommandCall call) -> QCoro::Task<QJsonValue> {
                bodiesRun << QStringLiteral("test_main_only");
                lastArgs = call.args;
                co_return QJsonValue(call.string(QStringLiteral("text")));
            },
        });
        bus.registerCommand({
            QStringLiteral("test_overlay_callers"),
            {},
            {{QStringLiteral("main"), QStringLiteral("voice-captions"), QStringLiteral("voice-controls")},
             QStringLiteral("OVERLAY_WINDOW_REQUIRED")},
            [this](CommandCall call) -> QCoro::Task<QJsonValue> {
                bodiesRun << QStringLiteral("test_overlay_callers");
                co_return QJsonValue(call.caller);
            },
        });
        bus.registerCommand({
            QStringLiteral("test_record"),
            {{QStringLiteral("record"), JsonKind::Object, false,
              [](const QJsonValue &value) {
                  return value.toObject().value(QStringLiteral("id")).isString()
                             ? QString()
                             : QStringLiteral("missing field `id`");
              }}},
            CallerRule::anyWindow(),
            [this](CommandCall) -> QCoro::Task<QJsonValue> {
                bodiesRun << QStringLiteral("test_record");
                co_return QJsonValue(true);
            },
        });
        bus.registerCommand({
            QStringLiteral("test_raises_code"),
            {},
            CallerRule::anyWindow(),
            [](CommandCall) -> QCoro::Task<QJsonValue> {
                throw Failure(QStringLiteral("KEYRING_READ_FAILED"));
                co_return QJsonValue::Null;
            },
        });
        bus.registerCommand({
            QStringLiteral("test_raises_system_text"),
            {},
            CallerRule::anyWindow(),
            [](CommandCall) -> QCoro::Task<QJsonValue> {
                throw std::runtime_error("Access is denied.");
                co_return QJsonValue::Null;
            },
        });
    }
};

} // namespace

class TestCommandBus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dispatch_data();
    void dispatch();
    void asynchronousBodyAnswersWhenItFinishes();
    void eventsGoToTheListedWindowsInOrder();
};

void TestCommandBus::dispatch_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("bodiesRun");
    QTest::addColumn<bool>("backgroundAfter");

    const QStringList none;
    const QJsonValue null = QJsonValue::Null;

    QTest::newRow("unknown name") << "main"
                                  << "set_background_runs" << json(R"({"enabled":true})") << false << null
                                  << "command set_background_runs not found" << none << false;
    QTest::newRow("names match exactly") << "main"
                                         << "Set_Background_Run" << json(R"({"enabled":true})") << false
                                         << null << "command Set_Background_Run not found" << none << false;
    QTest::newRow("background on from any window")
        << "voice-controls"
        << "set_background_run" << json(R"({"enabled":true})") << true << null << QString() << none << true;
    QTest::newRow("enabled as the string true")
        << "main"
        << "set_background_run" << json(R"({"enabled":"true"})") << false << null
        << "invalid args `enabled` for command `set_background_run`: invalid type: a string, expected a "
           "boolean"
        << none << false;
    QTest::newRow("enabled missing")
        << "main"
        << "set_background_run" << json(R"({"enable":true})") << false << null
        << "invalid args `enabled` for command `set_background_run`: missing required key enabled" << none
        << false;
    QTest::newRow("enabled null") << "main"
                                  << "set_background_run" << json(R"({"enabled":null})") << false << null
                                  << "invalid args `enabled` for command `set_background_run`: invalid type: "
                                     "null, expected a boolean"
                                  << none << false;
    QTest::newRow("smoke result is refused in this build")
        << "voice-captions"
        << "voice_overlay_smoke_result" << json(R"({"check":"captions","passed":true})") << false << null
        << "TEST_BUILD_REQUIRED" << none << false;
    QTest::newRow("smoke result decodes its arguments first")
        << "main"
        << "voice_overlay_smoke_result" << json(R"({"check":"captions","passed":"yes"})") << false << null
        << "invalid args `passed` for command `voice_overlay_smoke_result`: invalid type: a string, expected "
           "a "
           "boolean"
        << none << false;
    QTest::newRow("caller outside the list gets the command's error")
        << "voice-captions"
        << "test_main_only" << json(R"({"text":"hi"})") << false << null << "MAIN_WINDOW_REQUIRED" << none
        << false;
    QTest::newRow("decoding comes before the caller check")
        << "voice-captions"
        << "test_main_only" << json(R"({"text":7})") << false << null
        << "invalid args `text` for command `test_main_only`: invalid type: a number, expected a string"
        << none << false;
    QTest::newRow("unknown caller label") << ""
                                          << "test_overlay_callers" << QJsonObject() << false << null
                                          << "OVERLAY_WINDOW_REQUIRED" << none << false;
    QTest::newRow("listed caller runs the body")
        << "voice-controls"
        << "test_overlay_callers" << QJsonObject() << true << QJsonValue("voice-controls") << QString()
        << QStringList{"test_overlay_callers"} << false;
    QTest::newRow("optional argument may be null")
        << "main"
        << "test_main_only" << json(R"({"text":"hi","count":null})") << true << QJsonValue("hi") << QString()
        << QStringList{"test_main_only"} << false;
    QTest::newRow("optional argument of the wrong type")
        << "main"
        << "test_main_only" << json(R"({"text":"hi","count":"2"})") << false << null
        << "invalid args `count` for command `test_main_only`: invalid type: a string, expected a number"
        << none << false;
    QTest::newRow("record decoded as a whole")
        << "main"
        << "test_record" << json(R"({"record":{"name":"x"}})") << false << null
        << "invalid args `record` for command `test_record`: missing field `id`" << none << false;
    QTest::newRow("body failure code")
        << "main"
        << "test_raises_code" << QJsonObject() << false << null << "KEYRING_READ_FAILED" << none << false;
    QTest::newRow("operating-system text passes through")
        << "main"
        << "test_raises_system_text" << QJsonObject() << false << null << "Access is denied." << none
        << false;
}

void TestCommandBus::dispatch() {
    QFETCH(QString, caller);
    QFETCH(QString, command);
    QFETCH(QJsonObject, args);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    QFETCH(QStringList, bodiesRun);
    QFETCH(bool, backgroundAfter);

    Fixture fixture;
    const CommandResult result = test::awaitTask(fixture.bus.invoke(caller, command, args));

    QCOMPARE(result.ok, ok);
    QCOMPARE(result.error, error);
    if (ok)
        QCOMPARE(result.value, value);
    QCOMPARE(fixture.bodiesRun, bodiesRun);
    QCOMPARE(fixture.background.enabled(), backgroundAfter);
}

void TestCommandBus::asynchronousBodyAnswersWhenItFinishes() {
    // Members that are not listed never reach the body; the answer of a body
    // that waits arrives when it finishes, not at dispatch.
    CommandBus bus;
    QJsonObject seen;
    bus.registerCommand({
        QStringLiteral("test_waits"),
        {{QStringLiteral("locale"), JsonKind::String, true}},
        CallerRule::anyWindow(),
        [&seen](CommandCall call) -> QCoro::Task<QJsonValue> {
            seen = call.args;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return QJsonValue(QStringLiteral("done"));
        },
    });
    auto task = bus.invoke(QStringLiteral("main"), QStringLiteral("test_waits"),
                           json(R"({"locale":"ja","extra":1})"));
    QVERIFY(!task.isReady());
    const CommandResult result = test::awaitTask(std::move(task));
    QVERIFY(result.ok);
    QCOMPARE(result.value, QJsonValue(QStringLiteral("done")));
    QCOMPARE(seen, json(R"({"locale":"ja"})"));
}

void TestCommandBus::eventsGoToTheListedWindowsInOrder() {
    CommandBus bus;
    QStringList received;
    QObject::connect(&bus, &HostChannel::eventEmitted, &bus,
                     [&received](const QString &label, const QString &event, const QJsonValue &payload) {
                         received << label + QLatin1Char('|') + event + QLatin1Char('|') +
                                         QString::number(
                                             payload.toObject().value(QStringLiteral("n")).toInt());
                     });
    bus.emitEvent(
        {QStringLiteral("main"), QStringLiteral("voice-captions"), QStringLiteral("voice-controls")},
        QStringLiteral("quolm-voice-overlay-state"), json(R"({"n":3})"));
    QCOMPARE(received,
             (QStringList{"main|quolm-voice-overlay-state|3", "voice-captions|quolm-voice-overlay-state|3",
                          "voice-controls|quolm-voice-overlay-state|3"}));
}

QTEST_GUILESS_MAIN(TestCommandBus)
#include "tst_commandbus.moc"
