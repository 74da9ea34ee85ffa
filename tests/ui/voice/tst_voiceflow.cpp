// The voice flow against the in-process stand-in services, with the
// scripted kit in place of the audio kit: the order of a join (credentials,
// room, claim), what every failure leaves on the message line, push-to-talk,
// the devices, the rooms list and its languages, and the session generation
// that silences results of another account.

#include "DevServerHarness.h"
#include "harness/AwaitTask.h"
#include "support/RoutedApiServer.h"
#include "support/ScriptedRoomKit.h"
#include "support/ShellShortcuts.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/orders/VoiceInBrowser.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceTransport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace quolm;
using namespace quolm::ui;

namespace {

// The demo fixture knows this order and gives it a voice room. The token fault path and several
// data rows spell the same id out in full, so a change here has to be made there too.
const QString order = QStringLiteral("so_20418");

// Builds the complete text that the message line must equal, so joinFailed("VOICE_ROOM_CLOSED")
// expects "Could not join desktop voice: VOICE_ROOM_CLOSED" with nothing before or after it.
QString joinFailed(const QString &code) {
    return QStringLiteral("Could not join desktop voice: ") + code;
}

// One signed-in customer's voice: the stand-in plays the core API, the
// scripted kit the room.
struct FlowRig {
    test::DevServerHarness services;
    // Each rig keeps its preferences file in its own temporary folder, which goes with the rig. A
    // stored key or room language therefore cannot reach the next test.
    QTemporaryDir folder;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<CurrentLanguage> language;
    SessionStore sessionStore;
    std::unique_ptr<CoreApi> api;
    test::ScriptedRoomKit kit;
    std::unique_ptr<VoiceTransport> transport;
    std::unique_ptr<VoiceEndpointClaim> claim;
    VoiceMessageLine line;
    // Inside the Host only where a test gives the shell's shortcuts.
    std::unique_ptr<HostBridge> bridge;
    std::unique_ptr<VoiceInBrowser> browser;
    QStringList alerts;
    QList<QUrl> openedPages;
    // The flow reads this through a callback that captures the rig, so a test can flip it after
    // start() and the next join sees the new value.
    bool signingOut = false;
    // Declared last, so it is destroyed first, while the API, transport, claim, line and bridge it
    // was built from still exist. Moving it up would turn that order round.
    std::unique_ptr<VoiceFlow> flow;

    // coreApi: another server plays the core API.
    bool start(QString *error, const QString &storedRoomLanguage = {}, const QUrl &coreApi = {},
               HostChannel *shell = nullptr) {
        // There is a bridge in every rig. A null shell is what makes the flow report insideHost as
        // false, and the browser fallback needs the bridge in either case.
        bridge = std::make_unique<HostBridge>(shell, QStringLiteral("main"));
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        if (!demo.open(QIODevice::ReadOnly) || !services.start(demo.readAll(), error))
            return false;
        const QString token =
            services.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));
        // An empty token is the harness's sign of a failed sign-in. Stopping here reports that
        // cause instead of letting every later call fail for want of a token.
        if (token.isEmpty()) {
            *error = QStringLiteral("the demo customer could not sign in");
            return false;
        }
        preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences.ini")));
        // The test is for null, not empty: the default argument is a null string and leaves the
        // key absent, while any other value is stored. It must be written before the flow is
        // built, because the flow settles the default at its start.
        if (!storedRoomLanguage.isNull())
            preferences->setValue(VoiceFlow::roomLanguageKey, storedRoomLanguage);
        language = std::make_unique<CurrentLanguage>(*preferences);
        language->start();
        ClientConfig config;
        // Only calls made through CoreApi go to the other server. Signing in, faults and the
        // recorded voice state still belong to the harness, whichever address is chosen here.
        config.coreApiBase = (coreApi.isEmpty() ? services.baseUrl() : coreApi).toString();
        api = CoreApi::create(config, sessionStore);
        // The token is copied into the provider and stays the same for the rig's life. Advancing
        // the session generation does not change it, which lets a test play the next account
        // without signing in again.
        api->setTokenProvider([token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        transport = std::make_unique<VoiceTransport>(kit);
        claim = std::make_unique<VoiceEndpointClaim>(*api, nullptr);
        browser = std::make_unique<VoiceInBrowser>(*api, *bridge);
        // Records the address instead of opening a browser, and answers true as a successful open
        // would. The fallback tests count openedPages.
        browser->setPageOpener([this](const QUrl &url) {
            openedPages.append(url);
            return true;
        });
        // Two microphones let a test tell a kept choice (mic-2) from the fall back to the first
        // listed one (mic-1).
        kit.setMicrophones({{QStringLiteral("mic-1"), QStringLiteral("Headset")},
                            {QStringLiteral("mic-2"), QStringLiteral("Desk")}});
        kit.setSpeakers({{QStringLiteral("spk-1"), QStringLiteral("Headphones")}});
        // Designated initializers must follow the order in which Setup declares its members, so a
        // new field has to be put in at its declared place.
        flow = std::make_unique<VoiceFlow>(VoiceFlow::Setup{
            .api = *api,
            .transport = transport.get(),
            .claim = *claim,
            .line = line,
            .language = *language,
            .preferences = *preferences,
            .browser = *browser,
            .signingOut = [this] { return signingOut; },
            .alert = [this](const QString &text) { alerts.append(text); },
            .bridge = *bridge,
        });
        return true;
    }

    // The body runs before any member is destroyed, so the transport and the claim still have the
    // kit and the API to work with. The room is left first and the claim stopped after it. Both
    // pointers are checked because start() can return before it has made them.
    ~FlowRig() {
        if (transport)
            test::awaitTask(transport->leave());
        if (claim)
            claim->stop();
    }

    bool dev(const char *path, const QJsonObject &body) {
        return services.control(QString::fromLatin1(path), body);
    }

    // Scripts the answer of one route, matched by method and path. An empty error is left out of
    // the body altogether, so the fault then describes an answer without a code rather than one
    // with an empty code.
    bool fault(const QString &method, const QString &path, int status, const QString &error = {},
               bool notJson = false) {
        QJsonObject body{{"method", method}, {"path", path}, {"status", status}, {"notJson", notJson}};
        if (!error.isEmpty())
            body.insert(QStringLiteral("error"), error);
        return dev("/dev/faults", body);
    }

    // How many requests a pass-through fault on that route let through.
    int served(const QString &method, const QString &path) {
        const QJsonArray faults =
            services.send("GET", QStringLiteral("/dev/faults")).json().value("faults").toArray();
        for (const QJsonValue &entry : faults) {
            const QJsonObject fault = entry.toObject();
            if (fault.value("method").toString() == method && fault.value("path").toString() == path)
                return fault.value("served").toInt();
        }
        // Minus one means that no fault is registered for the route. A test that compares with 0
        // therefore proves two things: the counter is in place, and no request reached it.
        return -1;
    }

    // The claim calls as the server recorded them, each with its action, such as "claim" or
    // "release". They show what really arrived, not what the flow believes it sent.
    QJsonArray claimCalls() {
        return services.send("GET", QStringLiteral("/dev/voice/state")).json().value("claims").toArray();
    }

    QStringList claimPaths() {
        QStringList paths;
        for (const QJsonValue &call : claimCalls())
            paths.append(call.toObject().value("action").toString());
        return paths;
    }

    const VoiceFlowState &state() const { return flow->state(); }

    // Returns only when the join has ended, so the checks after it see the final state. Tests that
    // need to look into the middle of a join call joinOrderVoice themselves and keep the task.
    void joinOrder(const QString &id = order) { test::awaitTask(flow->joinOrderVoice(id)); }

    // Matches any part of a log entry, so the search text may include arguments: "microphoneList
    // requestPermission=true" leaves out the listings made without asking. The log's order is
    // kept, so first() and last() mean earliest and latest.
    QStringList kitCalls(const QString &name) const {
        QStringList calls;
        for (const QString &call : kit.callLog()) {
            if (call.contains(name))
                calls.append(call);
        }
        return calls;
    }
};

} // namespace

// Every test function, and every row of its data, gets a new rig, so faults, call logs and
// preferences start afresh. Tests that need other start arguments replace the rig that init()
// made.
class TestVoiceFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        m_rig = std::make_unique<FlowRig>();
        QString error;
        QVERIFY2(m_rig->start(&error), qPrintable(error));
    }

    // Runs also after a failed check, which merely returns from the test function. The rig's
    // destructor then still leaves the room and stops the claim.
    void cleanup() { m_rig.reset(); }

    // Credentials, then the room, then the claim; the line says so and the
    // devices are listed without asking.
    void aJoinEntersThenClaimsThenListsTheDevices() {
        m_rig->joinOrder();
        QCOMPARE(m_rig->state().snapshot.state, QStringLiteral("connected"));
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
        QCOMPARE(m_rig->state().messageLine, QStringLiteral("Desktop voice connected."));
        // Further claim calls are allowed; what matters is that the first one recorded is the
        // claim itself.
        QVERIFY(m_rig->claimCalls().size() >= 1);
        const QJsonObject claimed = m_rig->claimCalls().first().toObject();
        QCOMPARE(claimed.value("action").toString(), QStringLiteral("claim"));
        // The filter keeps the log's order, so one entry followed by one listing of each kind also
        // proves that the devices were listed after the room was entered.
        QStringList enterAndList = m_rig->kit.callLog().filter(
            QRegularExpression(QStringLiteral("enterRoom|microphoneList|speakerList")));
        QCOMPARE(enterAndList.size(), 3);
        QVERIFY(enterAndList.at(0).contains(QStringLiteral("enterRoom")));
        QVERIFY(enterAndList.at(1).endsWith(QStringLiteral("requestPermission=false")));
        // Nothing was chosen before the join, so the first listed device of each kind is taken.
        QCOMPARE(m_rig->state().chosenMicrophone, QStringLiteral("mic-1"));
        QCOMPARE(m_rig->state().chosenSpeaker, QStringLiteral("spk-1"));
    }

    // The joining key names the operation while it runs.
    void theJoiningKeyNamesTheOperation_data() {
        // A join's key is its kind and its id joined by a dash, so order so_20418 gives
        // "order-so_20418". A leave has no id and uses the bare word.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("key");
        QTest::newRow("an order") << "order"
                                  << "order-so_20418";
        QTest::newRow("a room") << "room"
                                << "room-vr_lobby";
        QTest::newRow("a leave") << "leave"
                                 << "leave";
    }

    void theJoiningKeyNamesTheOperation() {
        QFETCH(QString, operation);
        QFETCH(QString, key);
        // A leave needs a room to leave. This join must come before the hold below.
        if (operation == QLatin1String("leave"))
            m_rig->joinOrder();
        // Holds the kit call on which the operation under test depends: the entry for both joins,
        // the exit for a leave. Without the hold the operation could be over before its key is
        // looked at.
        m_rig->kit.hold(operation == QLatin1String("leave") ? QStringLiteral("exitRoom")
                                                            : QStringLiteral("enterRoom"));
        // The task is kept rather than awaited. It begins to run at once and stays unfinished at
        // the held kit call, which leaves the test free to look at the state in between.
        QCoro::Task<> running = operation == QLatin1String("order")  ? m_rig->flow->joinOrderVoice(order)
                                : operation == QLatin1String("room") ? m_rig->flow->joinRoomVoice("vr_lobby")
                                                                     : m_rig->flow->leaveVoice();
        QTRY_COMPARE(m_rig->state().joiningKey, std::optional<QString>(key));
        // Nothing else starts meanwhile.
        test::awaitTask(m_rig->flow->joinRoomVoice(QStringLiteral("vr_es")));
        // Had the second join been accepted, the key would now read "room-vr_es".
        QCOMPARE(m_rig->state().joiningKey, std::optional<QString>(key));
        // Both names are released so that the same lines serve all three rows. This has to come
        // before the await below, which would otherwise wait for a kit call that never ends.
        m_rig->kit.release(QStringLiteral("enterRoom"));
        m_rig->kit.release(QStringLiteral("exitRoom"));
        test::awaitTask(std::move(running));
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
        QCOMPARE(m_rig->state().messageLine, operation == QLatin1String("leave")
                                                 ? QStringLiteral("Desktop voice disconnected.")
                                                 : QStringLiteral("Desktop voice connected."));
    }

    // A claim refused after the entry: never in a room without it.
    void aRefusedClaimLeavesTheRoom() {
        // An answer that does not grant the claim.
        QVERIFY(m_rig->fault("POST", "/api/v1/voice/endpoint/claim", 200, "NOT_GRANTED"));
        // The fault answers with status 200, so the refusal has to be read from the body. The line
        // shows the flow's own code and not the NOT_GRANTED that the server sent.
        m_rig->joinOrder();
        QCOMPARE(m_rig->state().messageLine, joinFailed("VOICE_ENDPOINT_CLAIM_REJECTED"));
        QCOMPARE(m_rig->state().snapshot.state, QStringLiteral("idle"));
        // Counted while the rig is alive, so this exit is the flow undoing its own entry and not
        // the leave made by the rig's destructor.
        QCOMPARE(m_rig->kitCalls("exitRoom").size(), 1);
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
    }

    // A refused or unreadable token answer: its code, and nothing entered.
    void aTokenRefusalShowsItsCode_data() {
        // A code in the answer is shown as it came. An answer that is not JSON, or a success
        // without credentials, has no code to show and falls back to VOICE_TOKEN_FAILED.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("notJson");
        QTest::addColumn<QString>("shown");
        QTest::newRow("409 with a code") << 409 << "VOICE_ROOM_CLOSED" << false << "VOICE_ROOM_CLOSED";
        QTest::newRow("502 without a body") << 502 << "" << true << "VOICE_TOKEN_FAILED";
        QTest::newRow("200 without credentials") << 200 << "" << false << "VOICE_TOKEN_FAILED";
    }

    void aTokenRefusalShowsItsCode() {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(bool, notJson);
        QFETCH(QString, shown);
        QVERIFY(m_rig->fault("POST", "/api/v1/orders/so_20418/voice/token", status, error, notJson));
        m_rig->joinOrder();
        QCOMPARE(m_rig->state().messageLine, joinFailed(shown));
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
        // No room client was made and no claim was sent, so the token comes before both. A join
        // that fails at this step has nothing to undo.
        QCOMPARE(m_rig->kit.clientCount(), 0);
        QVERIFY(m_rig->claimCalls().isEmpty());
    }

    // An order or room id is one path segment, whatever it holds.
    void idsAreOnePathSegment() {
        test::RoutedApiServer core;
        QVERIFY(core.listen());
        m_rig = std::make_unique<FlowRig>();
        QString error;
        QVERIFY2(m_rig->start(&error, {}, core.baseUrl()), qPrintable(error));
        // Left as it is, the slash would begin another path segment and the question mark a query.
        // Encoded, the id becomes a%2Fb%3Fc and stays one segment.
        const QString id = QStringLiteral("a/b?c");
        m_rig->joinOrder(id);
        test::awaitTask(m_rig->flow->joinRoomVoice(id));
        test::awaitTask(m_rig->flow->setRoomLanguage(id, QStringLiteral("en")));
        QStringList targets;
        for (const auto &request : core.requests())
            targets.append(QString::fromLatin1(request.target));
        // The whole list is compared, so this also proves that each of the three calls made
        // exactly one request and that no claim followed.
        QCOMPARE(targets,
                 (QStringList{"/api/v1/orders/a%2Fb%3Fc/voice/token", "/api/v1/voice/rooms/a%2Fb%3Fc/token",
                              "/api/v1/voice/rooms/a%2Fb%3Fc/me/preferences"}));
    }

    // Another account, or a sign-out, while the room is entered: the join
    // ends silently and the sign-out's own leave does the rest.
    void aSignOutDuringAJoinShowsNoMessage() {
        m_rig->kit.hold(QStringLiteral("enterRoom"));
        QCoro::Task<> joining = m_rig->flow->joinOrderVoice(order);
        // Waits until the join has its credentials and is inside the room entry. Going on sooner
        // would test a sign-out during the token request instead.
        QTRY_COMPARE(m_rig->kit.waiting(QStringLiteral("enterRoom")), 1);
        // What the shell does when the account goes.
        m_rig->api->advanceSessionGeneration();
        m_rig->flow->resetAccount();
        // The entry succeeds only now, after the generation has moved on and the flow was reset.
        // Its result thus belongs to the account that went, and must set no message and claim
        // nothing.
        m_rig->kit.release(QStringLiteral("enterRoom"));
        test::awaitTask(std::move(joining));
        QCOMPARE(m_rig->state().messageLine, QString());
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
        QVERIFY(m_rig->claimCalls().isEmpty());
    }

    // While the sign-out runs, no join starts at all.
    void noJoinWhileSigningOut() {
        m_rig->signingOut = true;
        m_rig->joinOrder();
        // With no room client made, the join was turned away before it reached the kit.
        QCOMPARE(m_rig->kit.clientCount(), 0);
        QCOMPARE(m_rig->state().joiningKey, std::nullopt);
        QCOMPARE(m_rig->state().messageLine, QString());
    }

    // Push-to-talk holds the microphone back; the talk keys open it only in
    // that mode and only while connected.
    void pushToTalk() {
        // Before a join: talking does nothing.
        test::awaitTask(m_rig->flow->talkDown());
        QVERIFY(m_rig->kitCalls("updateLocalAudio").isEmpty());
        m_rig->joinOrder();
        QVERIFY(!m_rig->state().snapshot.muted);
        // Not in push-to-talk: the talk keys do nothing.
        test::awaitTask(m_rig->flow->talkUp());
        // If talkUp acted outside push-to-talk it would mute the microphone, so an open microphone
        // here shows that it was ignored.
        QVERIFY(!m_rig->state().snapshot.muted);

        test::awaitTask(m_rig->flow->togglePushToTalk());
        QVERIFY(m_rig->state().pushToTalk);
        // Turning the mode on in a connected room mutes at once, without waiting for a first press
        // and release.
        QVERIFY(m_rig->state().snapshot.muted);
        test::awaitTask(m_rig->flow->talkDown());
        QVERIFY(!m_rig->state().snapshot.muted);
        test::awaitTask(m_rig->flow->talkUp());
        QVERIFY(m_rig->state().snapshot.muted);
        // A failing talk press is silent.
        m_rig->kit.fail(QStringLiteral("updateLocalAudio"), QStringLiteral("DEVICE_BUSY"));
        test::awaitTask(m_rig->flow->talkDown());
        // The line still holds the join's message. The same kit failure during a mute toggle does
        // replace it, as aFailedControlSaysSo checks.
        QCOMPARE(m_rig->state().messageLine, QStringLiteral("Desktop voice connected."));
        // Needed before the toggle below, since leaving push-to-talk opens the microphone through
        // this same kit call.
        m_rig->kit.succeed(QStringLiteral("updateLocalAudio"));

        test::awaitTask(m_rig->flow->togglePushToTalk());
        QVERIFY(!m_rig->state().pushToTalk);
        QVERIFY(!m_rig->state().snapshot.muted);
    }

    // Inside the Host, push-to-talk takes the global key: a refusal is
    // shown and the on-screen buttons still talk; the key talks while
    // connected; another key is registered in its place.
    void theGlobalHotkey() {
        // Takes the part of the Host's shortcut service: refusal makes it turn a key down, held
        // lists what is registered, and key() plays a press or a release.
        test::ShellShortcuts shell;
        m_rig = std::make_unique<FlowRig>();
        QString error;
        QVERIFY2(m_rig->start(&error, {}, {}, &shell), qPrintable(error));
        QVERIFY(m_rig->state().insideHost);
        QCOMPARE(m_rig->state().hotkey, QStringLiteral("F8"));
        m_rig->joinOrder();

        shell.refusal = QStringLiteral("F8 belongs to another application");
        test::awaitTask(m_rig->flow->togglePushToTalk());
        QVERIFY(!m_rig->state().hotkeyRegistered);
        QCOMPARE(m_rig->state().hotkeyError, QStringLiteral("F8 belongs to another application"));
        // The refusal does not stop the mode from turning on: the microphone is held back all the
        // same, and talkDown and talkUp work without the global key.
        QVERIFY(m_rig->state().snapshot.muted);
        test::awaitTask(m_rig->flow->talkDown());
        QVERIFY(!m_rig->state().snapshot.muted);
        test::awaitTask(m_rig->flow->talkUp());
        QVERIFY(m_rig->state().snapshot.muted);

        // Off and on again, and the service takes it.
        shell.refusal.reset();
        test::awaitTask(m_rig->flow->togglePushToTalk());
        // Switching the mode off already clears the error. The second toggle then asks for the key
        // anew, with the refusal gone.
        QVERIFY(m_rig->state().hotkeyError.isEmpty());
        test::awaitTask(m_rig->flow->togglePushToTalk());
        QVERIFY(m_rig->state().hotkeyRegistered);
        QVERIFY(m_rig->state().snapshot.muted);
        // Key events carry the id of a registration, not the key's name. A key that is not held
        // answers -1, which is how the change to F10 is checked further down.
        const int f8 = shell.idOf(QStringLiteral("F8"));
        QVERIFY(f8 > 0);
        shell.key(f8, true);
        // The press starts a talk operation that the test holds no task for, so the result has to
        // be polled.
        QTRY_VERIFY(!m_rig->state().snapshot.muted);
        shell.key(f8, false);
        QTRY_VERIFY(m_rig->state().snapshot.muted);

        m_rig->flow->chooseHotkey(QStringLiteral("F10"));
        // There is no task to await: when chooseHotkey returns, F8 is given back, F10 is
        // registered and the choice is stored.
        QCOMPARE(m_rig->state().hotkey, QStringLiteral("F10"));
        QVERIFY(m_rig->state().hotkeyRegistered);
        QCOMPARE(shell.idOf(QStringLiteral("F8")), -1);
        QVERIFY(shell.idOf(QStringLiteral("F10")) > 0);
        QCOMPARE(m_rig->preferences->value(QStringLiteral("quolm-gaming:voice-ptt-hotkey")),
                 std::optional<QString>(QStringLiteral("F10")));

        // Not connected: the key does nothing.
        test::awaitTask(m_rig->flow->leaveVoice());
        // Counted after the leave, so that audio updates made while connected or while leaving are
        // not taken for an effect of the key.
        const int updates = m_rig->kitCalls("updateLocalAudio").size();
        shell.key(shell.idOf(QStringLiteral("F10")), true);
        // That nothing happens cannot be polled for. The short wait gives a wrongly started update
        // time to show before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(m_rig->kitCalls("updateLocalAudio").size(), updates);

        // The shell ends: the key goes back.
        m_rig->flow.reset();
        QVERIFY(shell.held.isEmpty());
    }

    // Outside the Host nothing is registered and no error shows.
    void noHotkeyOutsideTheHost() {
        test::awaitTask(m_rig->flow->togglePushToTalk());
        QVERIFY(!m_rig->state().insideHost);
        QVERIFY(!m_rig->state().hotkeyRegistered);
        QVERIFY(m_rig->state().hotkeyError.isEmpty());
    }

    void aJoinInPushToTalkStartsMuted() {
        test::awaitTask(m_rig->flow->togglePushToTalk());
        m_rig->joinOrder();
        const QStringList starts = m_rig->kitCalls("startLocalAudio");
        QCOMPARE(starts.size(), 1);
        // The mute is part of the start call itself. Starting open and muting afterwards would let
        // the microphone be heard for a moment.
        QVERIFY2(starts.first().contains(QStringLiteral("mute=true")), qPrintable(starts.first()));
        QVERIFY(m_rig->state().snapshot.muted);
    }

    void aFailedControlSaysSo() {
        m_rig->joinOrder();
        // The failure is scripted without a text, so the line ends in the general code
        // VOICE_CONTROL_FAILED.
        m_rig->kit.fail(QStringLiteral("updateLocalAudio"), QString());
        test::awaitTask(m_rig->flow->toggleMute());
        QCOMPARE(m_rig->state().messageLine, QStringLiteral("Voice control failed: VOICE_CONTROL_FAILED"));
    }

    // The rooms list: health first; a failure keeps what desktop voice was
    // and asks for no rooms.
    void theRoomsFollowHealth() {
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        QVERIFY(m_rig->state().desktopReady);
        QVERIFY(!m_rig->state().roomsLoading);
        // The rooms come from the demo fixture, and their order matters: aRoomLanguage finds vr_es
        // at index 1.
        QCOMPARE(m_rig->state().rooms.size(), 5);
        QCOMPARE(m_rig->state().rooms.first().id, QStringLiteral("vr_lobby"));
        QVERIFY(m_rig->state().rooms.first().canJoin);

        QVERIFY(m_rig->fault("GET", "/health", 503, "SERVICE_UNAVAILABLE"));
        QVERIFY(m_rig->dev(
            "/dev/faults",
            {{"method", "GET"}, {"path", "/api/v1/voice/rooms"}, {"passThrough", true}, {"times", 0}}));
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        // The pass-through fault lets the route answer as usual and only counts. Zero here means
        // that the failed health request ended the refresh before the list was asked for.
        QCOMPARE(m_rig->served("GET", "/api/v1/voice/rooms"), 0);
        QVERIFY(m_rig->state().desktopReady);
        QCOMPARE(m_rig->state().messageLine,
                 QStringLiteral("Could not load voice rooms: SERVICE_UNAVAILABLE"));
        QVERIFY(!m_rig->state().roomsLoading);

        // Health answers again, without a signer: not ready; the list
        // clears the line.
        QVERIFY(m_rig->dev("/dev/voice", {{"signerConfigured", false}}));
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        QVERIFY(!m_rig->state().desktopReady);
        // Desktop voice not being ready does not stop the list: the rooms are still asked for, and
        // their arrival clears the earlier error.
        QCOMPARE(m_rig->served("GET", "/api/v1/voice/rooms"), 1);
        QCOMPARE(m_rig->state().messageLine, QString());
    }

    // A refresh asked for while one runs is one more pass of the running
    // one: the loading flag stays up until the last answer.
    void refreshesDoNotOverlap() {
        QVERIFY(m_rig->dev(
            "/dev/faults",
            {{"method", "GET"}, {"path", "/api/v1/voice/rooms"}, {"passThrough", true}, {"times", 0}}));
        QList<bool> loading;
        // The context object of the connection below. It is declared after the list, so it is
        // destroyed first and ends the connection before the list that the lambda writes to is
        // gone.
        QObject watching;
        connect(m_rig->flow.get(), &VoiceFlow::changed, &watching,
                [&] { loading.append(m_rig->state().roomsLoading); });
        // Left running on purpose. The two calls after it return while this one is still under
        // way, which is why the loading flag is still up when they are done.
        QCoro::Task<> first = m_rig->flow->refreshVoiceRooms();
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        QVERIFY(m_rig->state().roomsLoading);
        test::awaitTask(std::move(first));
        QVERIFY(!m_rig->state().roomsLoading);
        // The two asked for meanwhile make one more pass.
        QCOMPARE(m_rig->served("GET", "/api/v1/voice/rooms"), 2);
        // The first false must also be the last entry. With true, true, true, false it is at index
        // 3 of 4. A flag that dropped between the passes would put a false earlier and fail here.
        QCOMPARE(loading.indexOf(false), loading.size() - 1);
    }

    // A pass asked for by an account that went meanwhile is dropped: signed
    // out, nothing may ask for rooms (an authorized call then would wait for
    // a session that is not coming).
    void aRefreshOfAnAccountThatWentIsDropped() {
        QVERIFY(m_rig->dev(
            "/dev/faults",
            {{"method", "GET"}, {"path", "/api/v1/voice/rooms"}, {"passThrough", true}, {"times", 0}}));
        QCoro::Task<> first = m_rig->flow->refreshVoiceRooms();
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        m_rig->api->advanceSessionGeneration();
        m_rig->flow->resetAccount();
        test::awaitTask(std::move(first));
        // Health is asked first, so the running pass had not yet reached its rooms request when
        // the account went. Neither it nor the pass waiting behind it sends one.
        QCOMPARE(m_rig->served("GET", "/api/v1/voice/rooms"), 0);
        QVERIFY(!m_rig->state().roomsLoading);
        QVERIFY(m_rig->state().rooms.isEmpty());
        // The next account's refresh runs as usual.
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        // Exactly one request: the dropped pass neither blocks the new account's refresh nor adds
        // a second pass to it.
        QCOMPARE(m_rig->served("GET", "/api/v1/voice/rooms"), 1);
    }

    void aRefusedRoomsListShowsItsCode() {
        // The answer is not JSON and so has no code, and the line falls back to
        // VOICE_ROOMS_FAILED. The health failure above carried a code, which was shown as it came.
        QVERIFY(m_rig->fault("GET", "/api/v1/voice/rooms", 500, "", true));
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        QCOMPARE(m_rig->state().messageLine,
                 QStringLiteral("Could not load voice rooms: VOICE_ROOMS_FAILED"));
    }

    void aRoomLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("preferred");
        QTest::newRow("saved") << "ja"
                               << "Voice language preference saved."
                               << "ja";
        QTest::newRow("outside the eight") << "fr"
                                           << "Could not save voice language: UNSUPPORTED_LANGUAGE"
                                           << "en";
    }

    void aRoomLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        QFETCH(QString, preferred);
        // The rooms must be loaded first, as the saved language is shown on the room's entry in
        // this list.
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        test::awaitTask(m_rig->flow->setRoomLanguage(QStringLiteral("vr_es"), language));
        QCOMPARE(m_rig->state().messageLine, shown);
        // No second refresh is made, so a saved "ja" is put on the listed room directly. The
        // refused "fr" leaves the room at "en".
        QCOMPARE(m_rig->state().rooms.at(1).preferredLanguage, std::optional<QString>(preferred));
    }

    // The default of the rooms' language selectors is settled once, at the
    // start, and written back.
    void theRoomLanguageDefault_data() {
        // A null string stores nothing at all. The "zh-cn" row shows that a code must match in its
        // exact spelling: it is not corrected but replaced by "en".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("nothing stored") << QString() << "en";
        QTest::newRow("one of the eight") << "ko"
                                          << "ko";
        QTest::newRow("another code") << "fr"
                                      << "en";
        QTest::newRow("another spelling") << "zh-cn"
                                          << "en";
    }

    void theRoomLanguageDefault() {
        QFETCH(QString, stored);
        QFETCH(QString, resolved);
        // The default is settled when the flow is built, so a stored value can only be tested with
        // a new rig and not with the one from init().
        m_rig = std::make_unique<FlowRig>();
        QString error;
        QVERIFY2(m_rig->start(&error, stored), qPrintable(error));
        QCOMPARE(m_rig->state().roomLanguageDefault, resolved);
        QCOMPARE(m_rig->preferences->value(VoiceFlow::roomLanguageKey), std::optional<QString>(resolved));
    }

    // A chosen device stays while it is listed; otherwise the first listed
    // one is taken.
    void theDeviceChoices_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("kept");
        QTest::newRow("still listed") << "mic-2"
                                      << "mic-2";
        QTest::newRow("gone") << "mic-9"
                              << "mic-1";
        QTest::newRow("the system default") << ""
                                            << "mic-1";
    }

    void theDeviceChoices() {
        QFETCH(QString, chosen);
        QFETCH(QString, kept);
        // A choice is taken without checking it against the devices, so even mic-9 is accepted
        // here. It is the listing below that keeps or replaces it.
        test::awaitTask(m_rig->flow->chooseMicrophone(chosen));
        // Not connected: only remembered.
        QVERIFY(m_rig->kitCalls("updateLocalAudio").isEmpty());
        test::awaitTask(m_rig->flow->listDevices(true));
        QCOMPARE(m_rig->state().chosenMicrophone, kept);
        // Counted before the join, which makes a listing of its own but without asking for
        // permission.
        QCOMPARE(m_rig->kitCalls("microphoneList requestPermission=true").size(), 1);
        m_rig->joinOrder();
        // The id is the last argument of the start call, so endsWith compares it whole. The room
        // starts with the device that the listing settled on.
        QVERIFY(m_rig->kitCalls("startLocalAudio").first().endsWith(QStringLiteral("microphoneId=") + kept));
        // Connected: the choice reaches the room at once.
        test::awaitTask(m_rig->flow->chooseMicrophone(QStringLiteral("mic-2")));
        QVERIFY(m_rig->kitCalls("updateLocalAudio").last().contains(QStringLiteral("microphoneId=mic-2")));
    }

    void aFailedListingSaysSo() {
        m_rig->kit.fail(QStringLiteral("speakerList"), QString());
        test::awaitTask(m_rig->flow->listDevices(true));
        QCOMPARE(m_rig->state().messageLine, QStringLiteral("Audio device operation failed: DEVICE_ERROR"));
        // Only the speakers fail, yet the microphones stay empty too: a listing is taken over as a
        // whole or not at all.
        QVERIFY(m_rig->state().microphones.isEmpty());
    }

    // The account goes: its rooms and news go too, the person's own choices
    // stay.
    void anAccountResetKeepsTheChoices() {
        test::awaitTask(m_rig->flow->refreshVoiceRooms());
        test::awaitTask(m_rig->flow->listDevices(false));
        test::awaitTask(m_rig->flow->togglePushToTalk());
        test::awaitTask(m_rig->flow->chooseSpeaker(QStringLiteral("spk-1")));
        // Gives the reset a text to clear. The check is made on the line itself and on the copy in
        // the flow's state, as both must be empty.
        m_rig->line.setText(QStringLiteral("news"));
        m_rig->flow->resetAccount();
        QVERIFY(m_rig->state().rooms.isEmpty());
        QCOMPARE(m_rig->state().messageLine, QString());
        QCOMPARE(m_rig->line.text(), QString());
        QVERIFY(m_rig->state().pushToTalk);
        // Whether desktop voice is ready, and which devices there are, does not depend on the
        // account, so these stay along with the person's choices.
        QVERIFY(m_rig->state().desktopReady);
        QCOMPARE(m_rig->state().microphones.size(), 2);
        QCOMPARE(m_rig->state().chosenSpeaker, QStringLiteral("spk-1"));
    }

    // A leave gives the claim back.
    void aLeaveReleasesTheClaim() {
        m_rig->joinOrder();
        test::awaitTask(m_rig->flow->leaveVoice());
        QCOMPARE(m_rig->state().snapshot.state, QStringLiteral("idle"));
        QCOMPARE(m_rig->state().messageLine, QStringLiteral("Desktop voice disconnected."));
        // Only the leave has been awaited, so the release has reached the server by the time
        // leaveVoice ends.
        QVERIFY(m_rig->claimPaths().contains(QStringLiteral("release")));
    }

    // The browser fallback alerts its failure and opens only a web page.
    void theBrowserFallback_data() {
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<QString>("alert");
        QTest::newRow("a room") << "so_20418"
                                << "";
        QTest::newRow("no room") << "so_20433"
                                 << "Voice is not available: VOICE_NOT_AVAILABLE";
        QTest::newRow("an unknown order") << "so_1"
                                          << "Voice is not available: ORDER_NOT_FOUND";
    }

    void theBrowserFallback() {
        QFETCH(QString, orderId);
        QFETCH(QString, alert);
        test::awaitTask(m_rig->flow->openVoiceInBrowser(orderId));
        // An empty alert in the row means success: then one page opens and nothing is alerted,
        // otherwise the one alert is shown and no page opens. The message line stays out of it in
        // both cases.
        QCOMPARE(m_rig->alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(m_rig->openedPages.size(), alert.isEmpty() ? 1 : 0);
        QCOMPARE(m_rig->state().messageLine, QString());
    }

    // The level reaches the screens while connected and falls to 0 once the
    // session ends.
    void theMicrophoneLevel() {
        QList<int> levels;
        QObject watching;
        connect(m_rig->flow.get(), &VoiceFlow::microphoneLevelChanged, &watching,
                [&](int level) { levels.append(level); });
        m_rig->joinOrder();
        // The level is emitted straight from the join's room client, in place of a real
        // microphone.
        Q_EMIT m_rig->kit.client(1)->localAudioLevel(42);
        QCOMPARE(levels, QList<int>{42});
        test::awaitTask(m_rig->flow->leaveVoice());
        // The leave adds a single 0, so a screen that draws the level does not stay at 42 after
        // the session.
        QCOMPARE(levels, (QList<int>{42, 0}));
    }

private:
    std::unique_ptr<FlowRig> m_rig;
};

// The flow needs an event loop but no window, so a core application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestVoiceFlow)
#include "tst_voiceflow.moc"
