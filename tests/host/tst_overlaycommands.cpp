// The overlay commands through the command bus: argument decoding of the
// published VoiceView, caller rules, the Host's limits, and the state event.

#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/OverlayCommands.h"
#include "native/voice_overlay/OverlayController.h"
#include "native/voice_overlay/OverlayState.h"
#include "support/FakeWindowService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace quolm;
using namespace quolm::host;

namespace {

QJsonObject caption(const QString &id, bool test = false) {
    return {{"id", id},
            {"speaker", "Operator 2"},
            {"original", "右边二楼有人"},
            {"translation", "Enemy upstairs"},
            {"createdAt", 1717171717171.0},
            {"finalText", true},
            {"test", test}};
}

QJsonObject voiceView() {
    return {{"room", "r1"}, {"status", "connected"}, {"muted", false},
            {"ptt", true},  {"language", "zh-CN"},   {"captions", QJsonArray{caption("c1")}}};
}

QJsonObject withCaptions(QJsonObject voice, int count) {
    QJsonArray captions;
    for (int i = 0; i < count; ++i)
        captions.append(caption(QStringLiteral("c%1").arg(i)));
    voice["captions"] = captions;
    return voice;
}

QJsonObject withCaptionMember(QJsonObject voice, const QString &name, const QJsonValue &value) {
    QJsonObject first = caption("c1");
    if (value.isUndefined())
        first.remove(name);
    else
        first[name] = value;
    voice["captions"] = QJsonArray{first};
    return voice;
}

QJsonObject with(QJsonObject voice, const QString &name, const QJsonValue &value) {
    if (value.isUndefined())
        voice.remove(name);
    else
        voice[name] = value;
    return voice;
}

const QJsonObject initialSnapshot = QJsonDocument::fromJson(R"({
    "open": false, "game": false, "shortcut": null,
    "voice": {"room": null, "status": "", "muted": false, "ptt": false, "language": "", "captions": []}
})")
                                        .object();

struct Fixture {
    CommandBus bus;
    overlay::OverlayState state;
    test::FakeWindowService windows;
    overlay::OverlayController controller{
        state, windows, [this](const QString &label, const QString &event, const QJsonValue &payload) {
            bus.emitEvent({label}, event, payload);
        }};
    QSignalSpy events{&bus, &HostChannel::eventEmitted};

    Fixture() {
        windows.addWindow(labels::main, platform::Monitor{{0, 0}, {1920, 1080}, 1.0});
        registerOverlayCommands(bus, controller);
    }

    CommandResult call(const QString &caller, const QString &command, const QJsonObject &args = {}) {
        return test::awaitTask(bus.invoke(caller, command, args));
    }
    CommandResult publish(const QJsonObject &voice, const QString &caller = labels::main) {
        return call(caller, QStringLiteral("voice_overlay_publish"), {{"voice", voice}});
    }
};

} // namespace

class TestOverlayCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishedViewsMeetTheLimits_data();
    void publishedViewsMeetTheLimits();
    void withoutARoomOnlyTestCaptionsStay_data();
    void withoutARoomOnlyTestCaptionsStay();
    void callerRules_data();
    void callerRules();
    void publishWithoutVoiceFailsBeforeTheCallerCheck();
    void brokenStateStaysUnavailable();
};

void TestOverlayCommands::publishedViewsMeetTheLimits_data() {
    QTest::addColumn<QJsonObject>("voice");
    QTest::addColumn<QString>("outcome"); // "ok", "decoding" or the error code

    const QString invalid = QStringLiteral("INVALID_OVERLAY_PAYLOAD");
    const QJsonObject base = voiceView();
    QTest::newRow("a plain view") << base << "ok";
    QTest::newRow("10 captions") << withCaptions(base, 10) << "ok";
    QTest::newRow("11 captions") << withCaptions(base, 11) << invalid;
    QTest::newRow("language of 32 bytes") << with(base, "language", QString(32, 'a')) << "ok";
    QTest::newRow("language of 33 ASCII bytes") << with(base, "language", QString(33, 'a')) << invalid;
    QTest::newRow("language of 11 Chinese characters")
        << with(base, "language", QString(11, QChar(0x4E2D))) << invalid;
    QTest::newRow("status of 120 bytes") << with(base, "status", QString(120, 's')) << "ok";
    QTest::newRow("status of 121 bytes") << with(base, "status", QString(121, 's')) << invalid;
    QTest::newRow("room of 160 bytes") << with(base, "room", QString(160, 'r')) << "ok";
    QTest::newRow("room of 161 bytes") << with(base, "room", QString(161, 'r')) << invalid;
    QTest::newRow("speaker of 100 Chinese characters")
        << withCaptionMember(base, "speaker", QString(100, QChar(0x6253))) << "ok";
    QTest::newRow("speaker of 101 Chinese characters")
        << withCaptionMember(base, "speaker", QString(101, QChar(0x6253))) << invalid;
    // Characters outside the basic plane are one scalar value each, though
    // two UTF-16 units.
    QTest::newRow("id of 170 emoji") << withCaptionMember(base, "id", QString::fromUtf8("😀").repeated(170))
                                     << "ok";
    QTest::newRow("id of 171 emoji") << withCaptionMember(base, "id", QString::fromUtf8("😀").repeated(171))
                                     << invalid;
    QTest::newRow("original of 2001 characters")
        << withCaptionMember(base, "original", QString(2001, 'o')) << invalid;
    QTest::newRow("translation of 4000 characters")
        << withCaptionMember(base, "translation", QString(4000, 't')) << "ok";
    QTest::newRow("translation of 4001 characters")
        << withCaptionMember(base, "translation", QString(4001, 't')) << invalid;
    QTest::newRow("integral createdAt")
        << withCaptionMember(base, "createdAt", qint64(1717171717000)) << "ok";
    QTest::newRow("infinite createdAt")
        << withCaptionMember(base, "createdAt", std::numeric_limits<double>::infinity()) << invalid;
    QTest::newRow("createdAt as a string")
        << withCaptionMember(base, "createdAt", "1717171717000") << "decoding";
    QTest::newRow("caption without test")
        << withCaptionMember(base, "test", QJsonValue::Undefined) << "decoding";
    QTest::newRow("missing room") << with(base, "room", QJsonValue::Undefined) << "ok";
    QTest::newRow("room as a number") << with(base, "room", 7) << "decoding";
    QTest::newRow("missing status") << with(base, "status", QJsonValue::Undefined) << "decoding";
    QTest::newRow("muted as a string") << with(base, "muted", "false") << "decoding";
    QTest::newRow("captions as an object") << with(base, "captions", QJsonObject{}) << "decoding";
}

void TestOverlayCommands::publishedViewsMeetTheLimits() {
    QFETCH(QJsonObject, voice);
    QFETCH(QString, outcome);

    Fixture f;
    const CommandResult result = f.publish(voice);
    const QJsonObject stored = f.call(labels::main, QStringLiteral("voice_overlay_get")).value.toObject();

    if (outcome != QLatin1String("ok")) {
        QVERIFY(!result.ok);
        if (outcome == QLatin1String("decoding"))
            QVERIFY2(result.error.startsWith(
                         QStringLiteral("invalid args `voice` for command `voice_overlay_publish`")),
                     qPrintable(result.error));
        else
            QCOMPARE(result.error, outcome);
        QCOMPARE(stored, initialSnapshot);
        QCOMPARE(f.events.size(), 0);
        return;
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    QJsonObject expected = voice;
    if (!expected.contains("room")) {
        // No room: the plain captions have nowhere to be shown.
        expected["room"] = QJsonValue::Null;
        expected["captions"] = QJsonArray{};
    }
    QCOMPARE(result.value.toObject().value("voice").toObject(), expected);
    QCOMPARE(stored.value("voice").toObject(), expected);
    // Only the main window exists yet, and it hears of the change once.
    QCOMPARE(f.events.size(), 1);
    QCOMPARE(f.events[0][0].toString(), labels::main);
    QCOMPARE(f.events[0][1].toString(), QStringLiteral("quolm-voice-overlay-state"));
    QCOMPARE(f.events[0][2].toJsonValue(), result.value);
}

void TestOverlayCommands::withoutARoomOnlyTestCaptionsStay_data() {
    QTest::addColumn<QJsonValue>("room");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("no room") << QJsonValue(QJsonValue::Null) << QStringList{"t2"};
    QTest::newRow("room r1") << QJsonValue("r1") << QStringList{"c1", "t2", "c3"};
}

void TestOverlayCommands::withoutARoomOnlyTestCaptionsStay() {
    QFETCH(QJsonValue, room);
    QFETCH(QStringList, kept);

    Fixture f;
    QJsonObject voice = voiceView();
    voice["room"] = room;
    voice["captions"] = QJsonArray{caption("c1"), caption("t2", true), caption("c3")};
    const CommandResult result = f.publish(voice);
    QVERIFY(result.ok);
    for (const QJsonObject &answer :
         {result.value.toObject(),
          f.call(labels::voiceCaptions, QStringLiteral("voice_overlay_get")).value.toObject()}) {
        QStringList ids;
        for (const QJsonValue &entry : answer.value("voice").toObject().value("captions").toArray())
            ids << entry.toObject().value("id").toString();
        QCOMPARE(ids, kept);
    }
}

void TestOverlayCommands::callerRules_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("error"); // empty: answers the initial snapshot

    const QString main = labels::main, captions = labels::voiceCaptions, controls = labels::voiceControls;
    QTest::newRow("get from controls") << controls << "voice_overlay_get"
                                       << "";
    QTest::newRow("get from elsewhere") << "other"
                                        << "voice_overlay_get"
                                        << "OVERLAY_WINDOW_REQUIRED";
    QTest::newRow("game from controls") << controls << "voice_overlay_game"
                                        << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("game from captions") << captions << "voice_overlay_game"
                                        << "OPEN_OVERLAY_FIRST";
    QTest::newRow("game from main") << main << "voice_overlay_game"
                                    << "OPEN_OVERLAY_FIRST";
    QTest::newRow("open from captions") << captions << "voice_overlay_open"
                                        << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("normal from controls") << controls << "voice_overlay_normal"
                                          << "";
    QTest::newRow("normal from elsewhere") << "other"
                                           << "voice_overlay_normal"
                                           << "OVERLAY_WINDOW_REQUIRED";
    QTest::newRow("hide from captions") << captions << "voice_overlay_hide"
                                        << "";
    QTest::newRow("hide from elsewhere") << "other"
                                         << "voice_overlay_hide"
                                         << "OVERLAY_WINDOW_REQUIRED";
}

void TestOverlayCommands::callerRules() {
    QFETCH(QString, caller);
    QFETCH(QString, command);
    QFETCH(QString, error);

    Fixture f;
    const CommandResult result = f.call(caller, command);
    if (error.isEmpty()) {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.value.toObject(), initialSnapshot);
    } else {
        QCOMPARE(result.error, error);
        QCOMPARE(f.windows.created, 0);
    }
}

void TestOverlayCommands::publishWithoutVoiceFailsBeforeTheCallerCheck() {
    Fixture f;
    const CommandResult result = f.call(labels::voiceCaptions, QStringLiteral("voice_overlay_publish"));
    QVERIFY(!result.ok);
    QCOMPARE(result.error,
             QStringLiteral(
                 "invalid args `voice` for command `voice_overlay_publish`: missing required key voice"));
    QCOMPARE(f.publish(voiceView(), labels::voiceCaptions).error, QStringLiteral("MAIN_WINDOW_REQUIRED"));
}

void TestOverlayCommands::brokenStateStaysUnavailable() {
    Fixture f;
    QVERIFY(f.call(labels::main, QStringLiteral("voice_overlay_open")).ok);
    // A change that raises half-way leaves the state unusable for good.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, f.state.change([](overlay::OverlaySnapshot &fields) {
        fields.open = false;
        throw std::runtime_error("interrupted");
    }));
    for (const char *command : {"voice_overlay_get", "voice_overlay_open", "voice_overlay_normal",
                                "voice_overlay_hide", "voice_overlay_game"})
        QCOMPARE(f.call(labels::main, QString::fromLatin1(command)).error,
                 QStringLiteral("OVERLAY_STATE_UNAVAILABLE"));
    QCOMPARE(f.publish(voiceView()).error, QStringLiteral("OVERLAY_STATE_UNAVAILABLE"));
}

QTEST_GUILESS_MAIN(TestOverlayCommands)
#include "tst_overlaycommands.moc"
