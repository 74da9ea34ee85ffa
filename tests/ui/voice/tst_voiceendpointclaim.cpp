/*
 * Drives a voice endpoint claim against a loopback HTTP server and checks how claiming,
 * heartbeats, releasing and takeover work together. Each test builds its own ClaimRig, whose
 * routes call replaceable answer functions, so a test scripts the server by assigning one before
 * the request goes out. An answer marked held waits on the server until releaseHeld(), which lets
 * a test act while a request is in flight. Heartbeats are stepped by hand with tickHeartbeat(),
 * except in the one test on the real timer. Results are read from the requests the server
 * recorded, the claim's current owner, the message line and the number of leaves.
 */
#include "harness/AwaitTask.h"
#include "support/FailureOf.h"
#include "support/LoopbackApiRig.h"
#include "support/TaskOutcome.h"
#include "support/TestAnswers.h"
#include "ui/voice/VoiceEndpointClaim.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceTakeover.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace quolm;
using namespace quolm::ui;
using Answer = test::RoutedApiServer::Answer;
using Request = test::RoutedApiServer::Request;
using namespace std::chrono_literals;

// The data tables pass these types through QVariant, so the meta-type system has to know them.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(quolm::test::ScriptedHttpServer::Answer)

namespace {

// The routes and the request counters share these constants, so a count of zero means no call was
// made rather than a mistyped path.
const QString claimPath = QStringLiteral("/api/v1/voice/endpoint/claim");
const QString heartbeatPath = QStringLiteral("/api/v1/voice/endpoint/heartbeat");
const QString releasePath = QStringLiteral("/api/v1/voice/endpoint/release");
// The neutral sentence, expected when the answer names no taker or names a type without a label of
// its own.
const QString takenOverText =
    QStringLiteral("Voice moved to another voice endpoint. This client left the room automatically.");

// The id travels as a JSON number. endpointCalls() reads it back with toInt(), which would turn a
// text id into 0.
ClaimContext orderContext(int id) {
    return ClaimContext{QStringLiteral("order"), QJsonValue(id)};
}

// An answer that counts as a held claim: ok and active are both the boolean true. Tests vary the
// generation to tell which of several answers the claim has taken over.
QJsonObject ownerJson(const QString &action, qint64 generation) {
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("active"), true},
                       {QStringLiteral("action"), action},
                       {QStringLiteral("userId"), 7},
                       {QStringLiteral("roomKey"), QStringLiteral("order-42")},
                       {QStringLiteral("endpointId"), QStringLiteral("endpoint-1")},
                       {QStringLiteral("endpointType"), QStringLiteral("raruri")},
                       {QStringLiteral("generation"), generation},
                       {QStringLiteral("takenOverBy"), QJsonValue::Null}};
}

QByteArray compact(const QJsonObject &json) {
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// A well-formed answer that still ends the claim: ok stays true, active is false, and the type of
// the new holder sits in a nested object.
QByteArray takenOverBody(const QString &endpointType) {
    return compact(QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("active"), false},
        {QStringLiteral("action"), QStringLiteral("heartbeat")},
        {QStringLiteral("takenOverBy"), QJsonObject{{QStringLiteral("endpointType"), endpointType}}}});
}

// "claim:1": the action and the order a request named, in arrival order.
QStringList endpointCalls(const test::RoutedApiServer &server) {
    QStringList calls;
    for (const Request &request : server.requests()) {
        const QString path = request.path();
        if (!path.startsWith(QStringLiteral("/api/v1/voice/endpoint/")))
            continue;
        // For a path ending in "/claim" and a body with contextId 1, the last path section is
        // "claim" and the entry becomes "claim:1".
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        calls << path.section(QLatin1Char('/'), -1) + QLatin1Char(':') +
                     QString::number(body.value(QStringLiteral("contextId")).toInt());
    }
    return calls;
}

// A signed-in core API client on a loopback server that plays the voice
// endpoint service, with the claim and the takeover handler the application
// builds. The heartbeat period is the longest one, so the real timer stays
// out of the way while a test steps the heartbeat itself.
struct ClaimRig {
    // Members are destroyed in reverse order, so the takeover and the claim go before the line and
    // the API client they work with.
    test::LoopbackApiRig api;
    VoiceMessageLine line;
    std::unique_ptr<VoiceEndpointClaim> claim;
    std::unique_ptr<VoiceTakeover> takeover;
    // What the transport's leave does; it counts the leaves either way.
    std::function<void()> onLeave;
    int leaves = 0;
    // The owner the claim published when the leave began.
    std::optional<EndpointOwner> ownerAtLeave = EndpointOwner{};
    // What the server answers; a test replaces them.
    std::function<Answer(const Request &)> claimAnswer = [](const Request &) {
        return Answer{200, {}, compact(ownerJson(QStringLiteral("claim"), 1))};
    };
    std::function<Answer(const Request &)> heartbeatAnswer = [](const Request &) {
        return Answer{200, {}, compact(ownerJson(QStringLiteral("heartbeat"), 1))};
    };
    // Same shape as a claim's answer, but with active turned off, since nothing is held after a
    // release.
    std::function<Answer(const Request &)> releaseAnswer = [](const Request &) {
        QJsonObject released = ownerJson(QStringLiteral("release"), 1);
        released.insert(QStringLiteral("active"), false);
        return Answer{200, {}, compact(released)};
    };

    explicit ClaimRig(
        std::optional<std::chrono::milliseconds> period = VoiceEndpointClaim::longestHeartbeatPeriod) {
        // The routes look the answer function up on each request, so a test may replace it at any
        // time and later requests see the new one. They capture this, so the rig has to stay where
        // it was built.
        api.server->route(claimPath, [this](const Request &request) { return claimAnswer(request); });
        api.server->route(heartbeatPath, [this](const Request &request) { return heartbeatAnswer(request); });
        api.server->route(releasePath, [this](const Request &request) { return releaseAnswer(request); });
        claim = std::make_unique<VoiceEndpointClaim>(*api.api, nullptr, period);
        // The takeover needs the claim and the claim's handler needs the takeover, so the handler
        // is set only once both exist.
        takeover = std::make_unique<VoiceTakeover>(
            *claim, [this] { return leave(); }, line, *api.language);
        claim->setTakeoverHandler([this](EndpointOwner owner) { return takeover->handle(std::move(owner)); });
    }

    // An exception from onLeave is kept in the returned task and reaches whoever awaits it, the
    // way a failing transport leave would. The leave is counted before that can happen.
    QCoro::Task<> leave() {
        ++leaves;
        // The field starts out as a non-empty owner, so a test that finds it empty knows this line
        // ran and saw no claim.
        ownerAtLeave = claim->currentOwner();
        if (onLeave)
            onLeave();
        co_return;
    }

    // Runs one claim to its end and tells whether an owner is held afterwards. The server's answer
    // has to be scripted before the call.
    bool claimed(int id) {
        test::awaitTask(claim->claim(orderContext(id)));
        return claim->currentOwner().has_value();
    }

    // One period passes and the heartbeat it sends has been answered.
    bool beat() {
        // The count is taken before the tick, so this works for a second or third beat too. If the
        // tick sends nothing, the wait times out and the result is false. With an answer marked
        // held, a true result only means that the request arrived.
        const int before = api.server->requestsTo(heartbeatPath);
        claim->tickHeartbeat();
        return QTest::qWaitFor([&] { return api.server->requestsTo(heartbeatPath) > before; }) && settle();
    }

    // Lets every answer that has arrived be handled.
    static bool settle() {
        // Runs the event loop for 50 ms. Tests also use it before checking that something did not
        // happen, to give an unwanted request or message time to show up. The constant true lets
        // it stand in a condition or in QVERIFY.
        QTest::qWait(50);
        return true;
    }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. No state is kept between tests, as the class has no fields.
class TestVoiceEndpointClaim : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsCarryTheContext_data();
    void callsCarryTheContext();
    void refusedClaim_data();
    void refusedClaim();
    void overtakenClaim_data();
    void overtakenClaim();
    void releaseReachesTheServerBeforeALaterClaim();
    void releaseWithNothingClaimedMakesNoCall();
    void releaseOfAHeldClaim_data();
    void releaseOfAHeldClaim();
    void slowHeartbeatLetsTicksPass();
    void takeover_data();
    void takeover();
    void takeoverSpeaksTheLanguageOfThatMoment();
    void heartbeatEndsTheClaimBeforeTheHandler();
    void takeoverHandlerGivesUpAHeldClaim();
    void expiredSessionSignsOutWithoutTakeover();
    void heartbeatFailureKeepsTheClaim_data();
    void heartbeatFailureKeepsTheClaim();
    void staleHeartbeatIsDropped_data();
    void staleHeartbeatIsDropped();
    void periodIsClamped_data();
    void periodIsClamped();
    void timerBeatsAtTheClampedPeriod();
    void subscribersHearEveryPublish();
};

// The number 42 and the text "42" are different contexts, and the server has to receive each with
// the JSON type the caller gave it.
void TestVoiceEndpointClaim::callsCarryTheContext_data() {
    QTest::addColumn<QString>("contextType");
    QTest::addColumn<QJsonValue>("contextId");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("order by number") << "order" << QJsonValue(42)
                                     << QByteArray(R"({"contextId":42,"contextType":"order"})");
    QTest::newRow("room by text") << "room" << QJsonValue(QStringLiteral("42"))
                                  << QByteArray(R"({"contextId":"42","contextType":"room"})");
}

void TestVoiceEndpointClaim::callsCarryTheContext() {
    QFETCH(QString, contextType);
    QFETCH(QJsonValue, contextId);
    QFETCH(QByteArray, body);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    const ClaimContext context{contextType, contextId};

    const EndpointOwner owner = test::awaitTask(rig.claim->claim(context));
    // The returned owner is compared with a parse of the very JSON the server sent, so each field
    // that takes part in the comparison has to survive the trip.
    QCOMPARE(owner, EndpointOwner::fromJson(ownerJson(QStringLiteral("claim"), 1)));
    QCOMPARE(rig.claim->currentOwner(), std::optional(owner));
    QCOMPARE(rig.claim->currentContext(), std::optional(context));
    QVERIFY(rig.claim->heartbeatScheduled());
    // The beat comes before the release, while there is still a claim to beat for. After both,
    // each of the three paths has a recorded request for the loop below.
    QVERIFY(rig.beat());
    test::awaitTask(rig.claim->release());

    for (const QString &path : {claimPath, heartbeatPath, releasePath}) {
        const Request request = rig.api.server->lastRequestTo(path);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer token"));
        // Both sides are parsed first, so key order and spacing do not matter.
        QCOMPARE(QJsonDocument::fromJson(request.body).object(), QJsonDocument::fromJson(body).object());
        QCOMPARE(QJsonDocument::fromJson(request.body).object().value("contextId").type(), contextId.type());
    }
}

// A 200 answer is a claim only if ok and active are both the boolean true, so the text "true" is
// rejected as well. A failing status without a code of its own gets the general failure code.
void TestVoiceEndpointClaim::refusedClaim_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");

    const QString rejected = QStringLiteral("VOICE_ENDPOINT_CLAIM_REJECTED");
    QTest::newRow("not ok") << 200 << QByteArray(R"({"ok":false,"active":true})") << rejected;
    QTest::newRow("not active") << 200 << QByteArray(R"({"ok":true,"active":false})") << rejected;
    QTest::newRow("ok as text") << 200 << QByteArray(R"({"ok":"true","active":true})") << rejected;
    QTest::newRow("unreadable") << 200 << QByteArray("<html>") << rejected;
    QTest::newRow("server error") << 500 << QByteArray("{}") << QStringLiteral("VOICE_ENDPOINT_CLAIM_FAILED");
    // Only a heartbeat reads these statuses as the voice having gone.
    QTest::newRow("forbidden") << 403 << QByteArray("{}") << QStringLiteral("VOICE_ENDPOINT_CLAIM_FAILED");
    // A code sent by the server takes the place of the general one.
    QTest::newRow("server's code") << 409 << QByteArray(R"({"error":"VOICE_ROOM_CLOSED"})")
                                   << QStringLiteral("VOICE_ROOM_CLOSED");
}

void TestVoiceEndpointClaim::refusedClaim() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    // The fetched values are declared before the rig and so outlive it, which keeps these
    // references valid for as long as the route can be called.
    rig.claimAnswer = [&](const Request &) { return Answer{status, {}, body}; };

    // The wrapping coroutine drops the owner that claim() returns, because only the failure code
    // matters here.
    QCOMPARE(test::failureCodeOf([&]() -> QCoro::Task<> { co_await rig.claim->claim(orderContext(1)); }()),
             code);
    QCOMPARE(rig.claim->currentOwner(), std::nullopt);
    QCOMPARE(rig.claim->currentContext(), std::nullopt);
    QVERIFY(!rig.claim->heartbeatScheduled());
    // Even a direct tick must send nothing while no claim is held.
    rig.claim->tickHeartbeat();
    QVERIFY(ClaimRig::settle());
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 0);

    // The failed link leaves the chain working.
    rig.claimAnswer = [](const Request &) { return Answer{200, {}, compact(ownerJson("claim", 2))}; };
    QVERIFY(rig.claimed(2));
}

// Each row overtakes claim 1 while its answer is still held. The calls column is the full list of
// requests expected at the server, and held says whether a claim is left at the end.
void TestVoiceEndpointClaim::overtakenClaim_data() {
    QTest::addColumn<QString>("overtaker");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("held");

    QTest::newRow("second claim") << "claim" << QStringList{"claim:1", "release:1", "claim:2"} << true;
    // The middle claim is overtaken before its turn: it never reaches the
    // server, and nothing needs giving back.
    QTest::newRow("two more claims") << "claims" << QStringList{"claim:1", "release:1", "claim:3"} << true;
    // The "release:1" here comes from the overtaken claim giving back what the server granted it
    // too late. The stop row shows the same call without any release() being made.
    QTest::newRow("release") << "release" << QStringList{"claim:1", "release:1"} << false;
    QTest::newRow("stop") << "stop" << QStringList{"claim:1", "release:1"} << false;
}

void TestVoiceEndpointClaim::overtakenClaim() {
    QFETCH(QString, overtaker);
    QFETCH(QStringList, calls);
    QFETCH(bool, held);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    rig.claimAnswer = [](const Request &request) {
        // The context id doubles as the generation, so the last claim's result shows which request
        // its answer belongs to: claim 3 has to come back with generation 3.
        const int id = QJsonDocument::fromJson(request.body).object().value("contextId").toInt();
        Answer answer{200, {}, compact(ownerJson(QStringLiteral("claim"), id))};
        // Only the first claim waits on the server. The later ones are answered at once when their
        // turn comes.
        answer.held = id == 1;
        return answer;
    };

    test::TaskOutcome<EndpointOwner> first(rig.claim->claim(orderContext(1)));
    // Claim 1 has to be at the server before anything overtakes it. Otherwise it could be dropped
    // before its turn, like the middle claim, and the expected calls would not match.
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(claimPath) == 1; }));
    std::optional<test::TaskOutcome<EndpointOwner>> middle;
    std::optional<test::TaskOutcome<EndpointOwner>> last;
    int lastId = 0;
    if (overtaker == QLatin1String("claim")) {
        lastId = 2;
        last.emplace(rig.claim->claim(orderContext(2)));
    } else if (overtaker == QLatin1String("claims")) {
        middle.emplace(rig.claim->claim(orderContext(2)));
        lastId = 3;
        last.emplace(rig.claim->claim(orderContext(3)));
    } else if (overtaker == QLatin1String("release")) {
        test::TaskOutcome<std::optional<EndpointOwner>> released(rig.claim->release());
        // The held answer is let go inside this branch, because the release is waited for here
        // while its outcome is still in scope. The release cannot finish before claim 1 has been
        // answered. The other branches let the answer go further down.
        QVERIFY(rig.api.server->releaseHeld() == 1);
        QVERIFY(QTest::qWaitFor([&] { return released.done(); }));
        // Nothing was held when the release came: it gives nothing back itself.
        QCOMPARE(released.value(), std::nullopt);
    } else {
        rig.claim->stop();
    }
    if (overtaker != QLatin1String("release"))
        QCOMPARE(rig.api.server->releaseHeld(), 1);

    QVERIFY(QTest::qWaitFor([&] { return first.done() && (!last || last->done()); }));
    QCOMPARE(first.failureCode(), QStringLiteral("VOICE_ENDPOINT_CLAIM_CANCELLED"));
    if (middle)
        QCOMPARE(middle->failureCode(), QStringLiteral("VOICE_ENDPOINT_CLAIM_CANCELLED"));
    // Gives a stray extra call time to arrive, so that the list below is complete when it is
    // compared.
    QVERIFY(ClaimRig::settle());
    QCOMPARE(endpointCalls(*rig.api.server), calls);
    QCOMPARE(rig.claim->currentOwner().has_value(), held);
    QCOMPARE(rig.claim->heartbeatScheduled(), held);
    if (last) {
        QCOMPARE(last->failureCode(), QString());
        QCOMPARE(last->value().generation, lastId);
        QCOMPARE(rig.claim->currentContext(), std::optional(orderContext(lastId)));
    }
}

void TestVoiceEndpointClaim::releaseReachesTheServerBeforeALaterClaim() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    rig.releaseAnswer = [](const Request &) {
        Answer answer{200, {}, R"({"ok":true,"active":false,"action":"release"})"};
        answer.held = true;
        return answer;
    };
    // Neither call is awaited, so the claim is queued while the release is still unanswered.
    test::TaskOutcome<std::optional<EndpointOwner>> released(rig.claim->release());
    test::TaskOutcome<EndpointOwner> next(rig.claim->claim(orderContext(2)));
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(releasePath) == 1; }));
    QVERIFY(ClaimRig::settle());
    // The claim waits for the release's answer.
    QCOMPARE(rig.api.server->requestsTo(claimPath), 1);
    QCOMPARE(rig.api.server->releaseHeld(), 1);
    QVERIFY(QTest::qWaitFor([&] { return next.done(); }));
    QCOMPARE(next.failureCode(), QString());
    QCOMPARE(endpointCalls(*rig.api.server), (QStringList{"claim:1", "release:1", "claim:2"}));
    // The claim could only run after the release had finished, so no further wait is needed here.
    QVERIFY(released.done());
    QCOMPARE(released.value()->action, QStringLiteral("release"));
}

void TestVoiceEndpointClaim::releaseWithNothingClaimedMakesNoCall() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    // With nothing held, release() finishes with no owner and never reaches the network.
    QCOMPARE(test::awaitTask(rig.claim->release()), std::nullopt);
    // A claim that failed holds nothing to give back either.
    rig.claimAnswer = [](const Request &) { return Answer{500, {}, "{}"}; };
    QVERIFY(!test::failureCodeOf([&]() -> QCoro::Task<> { co_await rig.claim->claim(orderContext(1)); }())
                 .isEmpty());
    QCOMPARE(test::awaitTask(rig.claim->release()), std::nullopt);
    QVERIFY(ClaimRig::settle());
    QCOMPARE(rig.api.server->requestsTo(releasePath), 0);
}

// A refused release also ends the claim on this side. The caller just gets no owner back, whatever
// the server's reason was.
void TestVoiceEndpointClaim::releaseOfAHeldClaim_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("answered");

    QTest::newRow("released") << 200 << true;
    QTest::newRow("server error") << 500 << false;
    QTest::newRow("claim gone") << 404 << false;
}

void TestVoiceEndpointClaim::releaseOfAHeldClaim() {
    QFETCH(int, status);
    QFETCH(bool, answered);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    // Generation 4 differs from the claim's 1, so the owner checked below can only come from the
    // release's answer.
    const QByteArray body = R"({"ok":true,"active":false,"action":"release","generation":4})";
    rig.releaseAnswer = [&](const Request &) { return Answer{status, {}, body}; };
    // The spy is made after the claim, so it counts only what the release publishes.
    QSignalSpy published(rig.claim.get(), &VoiceEndpointClaim::ownerChanged);

    // The task is kept rather than awaited. No event loop runs before awaitTask() below, so the
    // checks in between see the state that release() itself left behind.
    auto release = rig.claim->release();
    // The claim ends here at once, before the server has answered.
    QCOMPARE(rig.claim->currentOwner(), std::nullopt);
    QCOMPARE(rig.claim->currentContext(), std::nullopt);
    QVERIFY(!rig.claim->heartbeatScheduled());
    QCOMPARE(published.count(), 1);
    const std::optional<EndpointOwner> owner = test::awaitTask(std::move(release));
    QCOMPARE(owner.has_value(), answered);
    if (answered)
        QCOMPARE(owner->generation, 4);
    QCOMPARE(rig.api.server->requestsTo(releasePath), 1);
    rig.claim->tickHeartbeat();
    QVERIFY(ClaimRig::settle());
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 0);
}

// At most one heartbeat is in flight: ticks that come while one is unanswered are dropped, not
// queued up.
void TestVoiceEndpointClaim::slowHeartbeatLetsTicksPass() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    rig.heartbeatAnswer = [](const Request &) {
        // The claim was granted with generation 1, so a 2 in the current owner proves that the
        // heartbeat's answer was taken over.
        Answer answer{200, {}, compact(ownerJson(QStringLiteral("heartbeat"), 2))};
        answer.held = true;
        return answer;
    };
    QVERIFY(rig.claimed(1));

    rig.claim->tickHeartbeat();
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(heartbeatPath) == 1; }));
    // Four more periods pass, each with time for a request to arrive, and the count has to stay at
    // 1.
    for (int period = 0; period < 4; ++period) {
        rig.claim->tickHeartbeat();
        QVERIFY(ClaimRig::settle());
    }
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 1);

    // Once answered, the owner follows the server's generation and the next
    // tick asks again.
    QCOMPARE(rig.api.server->releaseHeld(), 1);
    QVERIFY(QTest::qWaitFor(
        [&] { return rig.claim->currentOwner() && rig.claim->currentOwner()->generation == 2; }));
    rig.claim->tickHeartbeat();
    // This second answer is held too, so only the arrival of the request is checked.
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(heartbeatPath) == 2; }));
    QCOMPARE(rig.leaves, 0);
}

// Lists the answers to a heartbeat that mean the voice has gone, with the sentence the user then
// reads. A 200 answer counts as well unless ok and active are both true, and only such an answer
// can name the new holder.
void TestVoiceEndpointClaim::takeover_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("leaveFails");
    QTest::addColumn<QString>("text");

    const auto movedTo = [](const QString &label) {
        return QStringLiteral("Voice moved to %1. This client left the room automatically.").arg(label);
    };
    // Without the application's sign-out listening, an expired session reads
    // as the voice having gone like the other refusals.
    for (const int status : {401, 403, 404, 409})
        QTest::newRow(qPrintable(QString::number(status)))
            << status << QByteArray("{}") << false << takenOverText;
    // A refusal names nobody, whatever its body says.
    QTest::newRow("409 naming a browser") << 409 << takenOverBody("browser") << false << takenOverText;
    QTest::newRow("inactive, nobody named")
        << 200 << QByteArray(R"({"ok":true,"active":false})") << false << takenOverText;
    QTest::newRow("not ok") << 200 << QByteArray(R"({"ok":false,"active":true})") << false << takenOverText;
    QTest::newRow("unreadable") << 200 << QByteArray("<html>") << false << takenOverText;
    QTest::newRow("browser") << 200 << takenOverBody("browser") << false << movedTo("another browser window");
    QTest::newRow("raruri") << 200 << takenOverBody("raruri") << false << movedTo("Quolm Raruri");
    QTest::newRow("ops") << 200 << takenOverBody("ops") << false << movedTo("Quolm OPS");
    QTest::newRow("admin") << 200 << takenOverBody("admin") << false << movedTo("Quolm ADMIN");
    // The type is matched by exact case, so "Browser" is unknown and gets the neutral sentence.
    QTest::newRow("unknown type") << 200 << takenOverBody("Browser") << false << takenOverText;
    // The user is told about the move even when leaving the room fails.
    QTest::newRow("leave fails") << 404 << QByteArray("{}") << true << takenOverText;
}

void TestVoiceEndpointClaim::takeover() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, leaveFails);
    QFETCH(QString, text);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    if (leaveFails)
        rig.onLeave = [] { throw Failure(QStringLiteral("VOICE_LEAVE_FAILED")); };
    QVERIFY(rig.claimed(1));
    std::optional<EndpointOwner> heard = EndpointOwner{};
    // Subscribing hands over the current owner at once, so heard holds the claim here. The empty
    // value checked later has to come from the takeover's publish.
    const auto unsubscribe = rig.claim->subscribeOwner([&](const auto &owner) { heard = owner; });
    rig.heartbeatAnswer = [&](const Request &) { return Answer{status, {}, body}; };

    QVERIFY(rig.beat());
    // The sentence appears after the leave has run, so waiting for it also covers the leave count
    // checked below.
    QVERIFY(QTest::qWaitFor([&] { return !rig.line.text().isEmpty(); }));
    QCOMPARE(rig.line.text(), text);
    QCOMPARE(rig.leaves, 1);
    // The claim was given up before the room was left.
    QCOMPARE(rig.ownerAtLeave, std::nullopt);
    QCOMPARE(heard, std::nullopt);
    QCOMPARE(rig.claim->currentContext(), std::nullopt);
    QVERIFY(!rig.claim->heartbeatScheduled());
    rig.claim->tickHeartbeat();
    QVERIFY(ClaimRig::settle());
    // The count stays at 1 because the tick above found no claim to beat for. No release is sent
    // either, as the claim now belongs to someone else.
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 1);
    QCOMPARE(rig.api.server->requestsTo(releasePath), 0);
    unsubscribe();
}

void TestVoiceEndpointClaim::takeoverSpeaksTheLanguageOfThatMoment() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    // The language changes in the middle of the leave. The Japanese sentence is therefore only
    // right if the text is chosen after the room was left, not when the heartbeat was answered.
    rig.onLeave = [&] { rig.api.language->change(QStringLiteral("ja")); };
    QVERIFY(rig.claimed(1));
    rig.heartbeatAnswer = [](const Request &) { return Answer{404, {}, "{}"}; };

    QVERIFY(rig.beat());
    QVERIFY(QTest::qWaitFor([&] { return !rig.line.text().isEmpty(); }));
    QCOMPARE(rig.line.text(),
             QStringLiteral(
                 "ボイスが別のボイス接続先に移りました。このクライアントは自動的にルームから退出しました。"));
}

void TestVoiceEndpointClaim::heartbeatEndsTheClaimBeforeTheHandler() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    std::optional<EndpointOwner> handed;
    // Both values start as the opposite of what is expected, so the checks fail unless the handler
    // has overwritten them.
    std::optional<EndpointOwner> ownerAtCall = EndpointOwner{};
    bool scheduledAtCall = true;
    // Replaces the handler the rig installed. This lambda contains no co_await or co_return of its
    // own, so it is a plain function that records the state at the very moment it is called.
    rig.claim->setTakeoverHandler([&](EndpointOwner owner) -> QCoro::Task<> {
        handed = owner;
        ownerAtCall = rig.claim->currentOwner();
        scheduledAtCall = rig.claim->heartbeatScheduled();
        // The inner coroutine supplies a task with nothing to do. It captures nothing, so it does
        // not matter that its closure is gone once the task is returned.
        return []() -> QCoro::Task<> { co_return; }();
    });
    QVERIFY(rig.claimed(1));
    rig.heartbeatAnswer = [](const Request &) { return Answer{200, {}, takenOverBody("ops")}; };

    QVERIFY(rig.beat());
    QVERIFY(QTest::qWaitFor([&] { return handed.has_value(); }));
    QCOMPARE(handed->takenOverByType(), std::optional<QString>(QStringLiteral("ops")));
    QCOMPARE(ownerAtCall, std::nullopt);
    QVERIFY(!scheduledAtCall);
}

void TestVoiceEndpointClaim::takeoverHandlerGivesUpAHeldClaim() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    // The handler is called directly while the claim is still held, without a heartbeat that ended
    // it first. It has to end the claim itself before it leaves the room.
    test::awaitTask(rig.takeover->handle(
        EndpointOwner::fromJson(QJsonDocument::fromJson(takenOverBody("browser")).object())));
    QCOMPARE(rig.leaves, 1);
    QCOMPARE(rig.ownerAtLeave, std::nullopt);
    QCOMPARE(rig.claim->currentOwner(), std::nullopt);
    QVERIFY(!rig.claim->heartbeatScheduled());
    QCOMPARE(
        rig.line.text(),
        QStringLiteral("Voice moved to another browser window. This client left the room automatically."));
    // Stopped, not released: the voice is already elsewhere.
    QCOMPARE(rig.api.server->requestsTo(releasePath), 0);
}

void TestVoiceEndpointClaim::expiredSessionSignsOutWithoutTakeover() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    // The application's sign-out on a lost session: the shell's signed-in
    // work ends at once, and with it the claim.
    QSignalSpy authRequired(rig.api.api.get(), &CoreApi::authRequired);
    // The claim is the context object, so the connection ends with it. A bare 401 counts as a
    // takeover when nothing listens to this signal. Here the slot has ended the claim, so there is
    // nothing left to take over.
    QObject::connect(rig.api.api.get(), &CoreApi::authRequired, rig.claim.get(), [&] {
        rig.api.api->advanceSessionGeneration();
        rig.claim->stop();
    });
    QVERIFY(rig.claimed(1));
    rig.heartbeatAnswer = [](const Request &) {
        return Answer{401, {}, R"({"error":"AUTH_SESSION_EXPIRED"})"};
    };

    QVERIFY(rig.beat());
    QCOMPARE(authRequired.count(), 1);
    QVERIFY(ClaimRig::settle());
    // An expired session is not a move to another endpoint, so no sentence is shown and the
    // takeover's leave does not run.
    QCOMPARE(rig.line.text(), QString());
    QCOMPARE(rig.leaves, 0);
    QCOMPARE(rig.claim->currentOwner(), std::nullopt);
}

// These answers say nothing about who holds the voice, so the claim has to outlive them.
void TestVoiceEndpointClaim::heartbeatFailureKeepsTheClaim_data() {
    QTest::addColumn<Answer>("answer");

    QTest::newRow("server error") << Answer{500, {}, "{}"};
    QTest::newRow("bad gateway with a code") << Answer{502, {}, R"({"error":"UPSTREAM_DOWN"})"};
    QTest::newRow("bad request") << Answer{400, {}, "{}"};
    Answer cut{200, {}, "{\"ok\":true"};
    // The body has 10 bytes but announces 500, so the transfer itself fails. A complete 200 answer
    // that cannot be read is different: that one ends the claim.
    cut.declaredLength = 500;
    QTest::newRow("connection cut") << cut;
}

void TestVoiceEndpointClaim::heartbeatFailureKeepsTheClaim() {
    QFETCH(Answer, answer);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    const std::optional<EndpointOwner> owner = rig.claim->currentOwner();
    // Made after the claim, so a count of 0 means the failed heartbeat published nothing, not even
    // the same owner again.
    QSignalSpy published(rig.claim.get(), &VoiceEndpointClaim::ownerChanged);
    rig.heartbeatAnswer = [&](const Request &) { return answer; };

    QVERIFY(rig.beat());
    QVERIFY(ClaimRig::settle());
    QCOMPARE(rig.claim->currentOwner(), owner);
    QCOMPARE(published.count(), 0);
    QVERIFY(rig.claim->heartbeatScheduled());
    QCOMPARE(rig.leaves, 0);
    QCOMPARE(rig.line.text(), QString());
    // The next tick tries again.
    QVERIFY(rig.beat());
    // One request per beat: the first failure neither stops the heartbeat nor sets off an extra
    // try of its own.
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 2);
}

// Each row ends or replaces the claim while its heartbeat is unanswered. The last row claims the
// same context again, so comparing contexts would not be enough to tell that the answer is stale.
void TestVoiceEndpointClaim::staleHeartbeatIsDropped_data() {
    QTest::addColumn<QString>("change");

    QTest::newRow("stop") << "stop";
    QTest::newRow("release") << "release";
    QTest::newRow("new claim") << "claim";
    QTest::newRow("same context claimed again") << "same";
}

void TestVoiceEndpointClaim::staleHeartbeatIsDropped() {
    QFETCH(QString, change);
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    rig.heartbeatAnswer = [](const Request &) {
        // This answer would start a takeover if it were still applied.
        Answer answer{200, {}, takenOverBody("browser")};
        answer.held = true;
        return answer;
    };
    rig.claim->tickHeartbeat();
    // The heartbeat has to be at the server before the claim changes, or there would be no late
    // answer to drop.
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(heartbeatPath) == 1; }));

    const int id = change == QLatin1String("same") ? 1 : 2;
    if (change == QLatin1String("stop")) {
        rig.claim->stop();
    } else if (change == QLatin1String("release")) {
        test::awaitTask(rig.claim->release());
    } else {
        rig.claimAnswer = [id](const Request &) {
            // The new claim gets generation 11 or 12, which sets it apart from the first claim's 1
            // even when the context is the same.
            return Answer{200, {}, compact(ownerJson("claim", id + 10))};
        };
        QVERIFY(rig.claimed(id));
    }
    // Empty after a stop or a release, the new claim's owner otherwise. The late answer must
    // change neither.
    const std::optional<EndpointOwner> owner = rig.claim->currentOwner();
    // If no answer had been waiting, the checks below would pass without testing anything.
    QVERIFY(rig.api.server->releaseHeld() >= 1);
    QVERIFY(ClaimRig::settle());
    QVERIFY(ClaimRig::settle());
    QCOMPARE(rig.leaves, 0);
    QCOMPARE(rig.line.text(), QString());
    QCOMPARE(rig.claim->currentOwner(), owner);
}

// Without a given period the claim beats every 2500 ms. A given one is kept within 1500 to 10000
// ms, both ends included: 500 and -1 become 1500, 60000 becomes 10000, and 4000 stays as it is.
void TestVoiceEndpointClaim::periodIsClamped_data() {
    QTest::addColumn<std::optional<int>>("given");
    QTest::addColumn<int>("period");

    QTest::newRow("none") << std::optional<int>() << 2500;
    QTest::newRow("500") << std::optional(500) << 1500;
    QTest::newRow("1500") << std::optional(1500) << 1500;
    QTest::newRow("4000") << std::optional(4000) << 4000;
    QTest::newRow("10000") << std::optional(10000) << 10000;
    QTest::newRow("60000") << std::optional(60000) << 10000;
    QTest::newRow("negative") << std::optional(-1) << 1500;
}

void TestVoiceEndpointClaim::periodIsClamped() {
    QFETCH(std::optional<int>, given);
    QFETCH(int, period);
    std::optional<std::chrono::milliseconds> asked;
    if (given)
        asked = std::chrono::milliseconds(*given);
    // The period is settled when the claim is built, so nothing has to be claimed or sent here.
    ClaimRig rig(asked);
    QCOMPARE(rig.claim->heartbeatPeriod(), std::chrono::milliseconds(period));
}

void TestVoiceEndpointClaim::timerBeatsAtTheClampedPeriod() {
    // The one test on the real timer: a period given as 500 ms beats only
    // after 1500 ms.
    ClaimRig rig(500ms);
    QVERIFY(rig.api.listening);
    QVERIFY(rig.claimed(1));
    // One second is past the 500 ms asked for but short of the 1500 ms minimum, so a beat seen by
    // now would mean the period was not clamped.
    QTest::qWait(1000);
    QCOMPARE(rig.api.server->requestsTo(heartbeatPath), 0);
    QVERIFY(QTest::qWaitFor([&] { return rig.api.server->requestsTo(heartbeatPath) == 1; }, 5000));
}

void TestVoiceEndpointClaim::subscribersHearEveryPublish() {
    ClaimRig rig;
    QVERIFY(rig.api.listening);
    int failingCalls = 0;
    QList<std::optional<EndpointOwner>> heard;
    // The failing listener subscribes first. The one after it still has to hear each publish, and
    // the claim itself must not fail because of the exception.
    const auto dropFailing = rig.claim->subscribeOwner([&](const auto &) {
        ++failingCalls;
        throw Failure(QStringLiteral("LISTENER_BROKEN"));
    });
    const auto unsubscribe = rig.claim->subscribeOwner([&](const auto &owner) { heard << owner; });
    // A new subscriber is told the current state at once, which is "nothing held" at this point.
    QCOMPARE(heard, (QList<std::optional<EndpointOwner>>{std::nullopt}));

    QVERIFY(rig.claimed(1));
    const std::optional<EndpointOwner> owner = rig.claim->currentOwner();
    // The claim itself publishes "nothing held" first.
    QCOMPARE(heard, (QList<std::optional<EndpointOwner>>{std::nullopt, std::nullopt, owner}));
    // One call on subscribing and two publishes from the claim make three, so a listener that
    // throws stays subscribed.
    QCOMPARE(failingCalls, 3);

    unsubscribe();
    rig.claim->stop();
    QCOMPARE(heard.size(), 3);
    // The stop publishes once more. Only the listener that is still subscribed hears it, so this
    // count goes to 4 while the other list stays at 3.
    QCOMPARE(failingCalls, 4);
    dropFailing();
    // A late unsubscribe after the claim is gone is harmless.
    rig.claim.reset();
    // This function was already called above, so a repeated call has to do no harm either.
    unsubscribe();
}

// Provides main() with the application object that the event loop and the network need. The class
// with Q_OBJECT is declared in this source file, so the moc output is included below it.
QTEST_MAIN(TestVoiceEndpointClaim)
#include "tst_voiceendpointclaim.moc"
