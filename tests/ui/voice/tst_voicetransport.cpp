/*
 * Drives VoiceTransport through joins, leaves, kick-outs and device, mute and volume changes
 * against a scripted room kit, and checks what it publishes and what it asks of the kit. A Rig
 * ties one kit to one transport and records the published snapshots; the kit logs its calls and
 * lets a test hold, release or fail an operation by name. Tests start an operation, emit client
 * signals while it is held or finished, then compare the failure code, the trail of states, the
 * call log and the final snapshot. Most session cases are rows of one table, each carrying a
 * script that the shared test body runs on a fresh Rig; the remaining tests cover behaviour that
 * needs its own steps. A hold has to be set before the operation it should stall is started.
 */
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/FailureOf.h"
#include "support/ScriptedRoomKit.h"
#include "support/TaskOutcome.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceTransport.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace quolm;
using namespace quolm::ui;
using quolm::test::ScriptedRoomKit;
using quolm::test::TaskOutcome;

namespace quolm::ui {

// Qt Test finds this overload by argument-dependent lookup, so it has to live in the namespace of
// VoiceSnapshot. Without it a failing QCOMPARE could not show the two snapshots field by field.
char *toString(const VoiceSnapshot &s) {
    // Quotes a present value, so an empty string prints as "" and stays distinct from null, which
    // marks an absent one.
    const auto text = [](const std::optional<QString> &value) {
        return value ? QStringLiteral("\"%1\"").arg(*value) : QStringLiteral("null");
    };
    const auto number = [](const std::optional<double> &value) {
        return value ? QString::number(*value) : QStringLiteral("null");
    };
    // The placeholders are filled in two rounds: the first arg() call takes nine values for %1 to
    // %9, the second the remaining eight for %10 to %17. A new field needs its placeholder and its
    // argument at the same position.
    const QString out =
        QStringLiteral("{state %1, roomKey %2, muted %3, mic %4, speaker %5, users [%6], audio [%7], "
                       "connection %8, reconnecting %9, network %10/%11 rtt %12/%13 loss %14/%15, "
                       "kicked %16, lastError %17}")
            .arg(s.state, text(s.roomKey), s.muted ? "true" : "false", text(s.microphoneId),
                 text(s.speakerId), s.remoteUserIds.join(','), s.remoteAudioUserIds.join(','),
                 s.connectionState, s.reconnecting ? "true" : "false")
            .arg(number(s.uplinkNetworkQuality), number(s.downlinkNetworkQuality), number(s.uplinkRttMs),
                 number(s.downlinkRttMs), number(s.uplinkLoss), number(s.downlinkLoss), text(s.kickedReason),
                 text(s.lastError));
    // Qt Test takes ownership of the returned text and releases it with delete[], which matches
    // the allocation made by qstrdup. The UTF-8 temporary dies at the end of this statement, so
    // its data could not be returned directly.
    return qstrdup(out.toUtf8().constData());
}

} // namespace quolm::ui

namespace {

const QString kRoom = QStringLiteral("order-42");

// The values reappear literally in the enterRoom line that joinCalls() expects (sdkAppId, userId,
// userSig, strRoomId), so both have to change together.
VoiceCredentials credentials(const QString &room = kRoom) {
    return {QStringLiteral("1400000001"), QStringLiteral("7"), QStringLiteral("sig-7"), room};
}

// With these options a join ends after enterRoom: no startLocalAudio call is expected and the
// snapshot reads muted.
VoiceJoinOptions listenOnly() {
    VoiceJoinOptions options;
    options.publishAudio = false;
    return options;
}

// The speaker is expected as a kit-wide setCurrentSpeaker call before the room is entered, the
// microphone as an argument of startLocalAudio.
VoiceJoinOptions withDevices() {
    VoiceJoinOptions options;
    options.microphoneId = QStringLiteral("mic-1");
    options.speakerId = QStringLiteral("spk-1");
    return options;
}

// The kit calls of a join with the default options.
QStringList joinCalls(int client, const QString &room = kRoom) {
    // Rows rely on the positions: at(0) is the creation and at(1) the room entry, which they pick
    // out for joins that stop before audio starts. An entry inserted ahead of these would shift
    // them.
    return {QStringLiteral("create #%1").arg(client),
            QStringLiteral("#%1 enterRoom sdkAppId=1400000001 userId=7 userSig=sig-7 strRoomId=%2")
                .arg(client)
                .arg(room),
            QStringLiteral("#%1 startLocalAudio publish=true mute=false").arg(client)};
}

// The teardown has a fixed order: audio stops, the room is left, the client is freed. All three
// calls are expected even for a client that was stopped before it entered a room or started audio.
QStringList disposeCalls(int client) {
    return {QStringLiteral("#%1 stopLocalAudio").arg(client), QStringLiteral("#%1 exitRoom").arg(client),
            QStringLiteral("#%1 destroy").arg(client)};
}

// Fixed to client #1, so it fits only expectations about the first join of a Rig.
QString volumeCall(const QString &user, int volume) {
    return QStringLiteral("#1 setRemoteAudioVolume %1 %2").arg(user).arg(volume);
}

// Rows pair this with a trail that ends in "idle", so a default-constructed VoiceSnapshot has to
// carry that state and no room, users, devices or error.
VoiceSnapshot idle() {
    return {};
}

// What a default join leaves behind: unmuted, no chosen devices, no remote users and no network
// figures. Tests copy it and change just the fields their case is about.
VoiceSnapshot connected(const QString &room = kRoom) {
    VoiceSnapshot s;
    s.state = QStringLiteral("connected");
    s.roomKey = room;
    s.connectionState = QStringLiteral("connected");
    return s;
}

// A failed join keeps no room key and no users. A kick-out differs: its error snapshot still names
// the room and its users and adds a kickedReason, so those rows start from connected() instead.
VoiceSnapshot failed(const QString &error) {
    VoiceSnapshot s;
    s.state = QStringLiteral("error");
    s.lastError = error;
    return s;
}

// A transport on the scripted kit, with every snapshot it published.
struct Rig {
    // Declared before the transport, which is constructed from it; members are destroyed in
    // reverse order, so the kit outlives the transport.
    ScriptedRoomKit kit;
    VoiceTransport transport{kit};
    QList<VoiceSnapshot> published;

    // Sender and receiver share a thread, so the slot runs inside the emission and a snapshot is
    // recorded before the emitting call returns. The initial idle state is not recorded, since
    // nothing was published for it.
    Rig() {
        QObject::connect(&transport, &VoiceTransport::changed, &transport,
                         [this](const VoiceSnapshot &snapshot) { published.append(snapshot); });
    }

    // Gives one entry per published snapshot, not per change of state. A participant entering a
    // connected room therefore adds another "connected", and a join with one such event reads
    // joining, connected, connected.
    QStringList trail() const {
        QStringList states;
        for (const VoiceSnapshot &snapshot : published)
            states.append(snapshot.state);
        return states;
    }

    // A join the kit answers at once.
    void join(const QString &room = kRoom, VoiceJoinOptions options = {}) {
        // Waits for the join to finish, so it suits joins that should succeed with nothing held.
        // Joins that are expected to stall are wrapped in a TaskOutcome, and those expected to
        // fail at once go through failureCodeOf().
        test::awaitTask(transport.join(credentials(room), options));
    }

    // Numbers start at 1 and follow the order of creation. Scripts also ask for a client after its
    // destroy call to send late events from it, so the kit has to keep such clients reachable; a
    // missing one aborts the run instead of being dereferenced as null.
    test::ScriptedRoomClient &client(int number) {
        auto *found = kit.client(number);
        if (!found)
            qFatal("client %d is gone", number);
        return *found;
    }
};

// A scenario drives the rig and sets `failure` to the code of the operation
// the row is about (empty when it succeeded).
using Script = std::function<void(Rig &rig, QString &failure)>;

} // namespace

// Lets the table columns store and fetch these types as meta-types. The macro specialises a
// template of the global namespace, so it has to stand outside the namespaces above.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(quolm::ui::VoiceSnapshot)

class TestVoiceTransport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots as tests; a slot with the suffix _data is not a test itself
    // but fills the table for the slot it is named after.
    void scenarios_data();
    void scenarios();
    void twoLeavesShareOneDisposal();
    void joinWhileBusy_data();
    void joinWhileBusy();
    void joinWhileConnectedLeavesFirst();
    void connectionEventsKeepConnected_data();
    void connectionEventsKeepConnected();
    void networkReportsPublishEveryTime();
    void remoteAudioWithoutEnter();
    void speaker_data();
    void speaker();
    void joinArguments_data();
    void joinArguments();
    void deviceLists();
    void microphoneLevelOfTheCurrentClientOnly();
};

// Each row gives, in column order, the script, the failure code it should report, the states
// published, the kit calls logged and the final snapshot. The values streamed into a row have to
// follow that order and match the column types exactly, because Qt Test checks them at run time.
void TestVoiceTransport::scenarios_data() {
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("trail");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<VoiceSnapshot>("expected");

    const QString leaving = QStringLiteral("leaving");
    const QString idleState = QStringLiteral("idle");
    const QString joining = QStringLiteral("joining");
    const QString connectedState = QStringLiteral("connected");
    const QString error = QStringLiteral("error");
    // The step at which most interrupted joins are stalled. Scripts capture it by value because
    // they run in scenarios(), after this function and its locals are gone.
    const QString held = QStringLiteral("enterRoom");

    // A leave without a session still passes through leaving to idle and finishes at once, yet
    // asks nothing of the kit.
    QTest::newRow("leave with nothing joined") << Script([](Rig &rig, QString &) {
        TaskOutcome<void> leave(rig.transport.leave());
        QVERIFY(leave.done());
    }) << QString() << QStringList{leaving, idleState}
                                               << QStringList{} << idle();

    {
        // Device choices outlive the session: the leave clears the room, the users and the error,
        // while mic-1 and spk-1 remain.
        VoiceSnapshot expected = idle();
        expected.microphoneId = QStringLiteral("mic-1");
        expected.speakerId = QStringLiteral("spk-1");
        QStringList calls{QStringLiteral("create #1"), QStringLiteral("setCurrentSpeaker spk-1"),
                          joinCalls(1).at(1),
                          QStringLiteral("#1 startLocalAudio publish=true mute=false microphoneId=mic-1")};
        // Appended only once, although the script has both a kick-out and a leave: the kick-out
        // already disposed of the client, so the leave finds nothing to tear down.
        calls << disposeCalls(1);
        QTest::newRow("leave after a kick-out clears the error but keeps the devices")
            << Script([](Rig &rig, QString &) {
                   rig.join(kRoom, withDevices());
                   // Accounts for the second "connected" in the trail, and gives the following
                   // leave a user list to clear.
                   Q_EMIT rig.client(1).remoteUserEnter(QStringLiteral("u2"));
                   Q_EMIT rig.client(1).kickedOut(QStringLiteral("dissolved"));
                   TaskOutcome<void> leave(rig.transport.leave());
                   QVERIFY(leave.done());
               })
            << QString() << QStringList{joining, connectedState, connectedState, error, leaving, idleState}
            << calls << expected;
    }

    QTest::newRow("leave during joining cancels the join and ignores its client")
        << Script([held](Rig &rig, QString &failure) {
               // Stalls the join after it has created the client and asked to enter, which is why
               // the expected calls lack startLocalAudio.
               rig.kit.hold(held);
               TaskOutcome<void> join(rig.transport.join(credentials(), {}));
               TaskOutcome<void> leave(rig.transport.leave());
               // These four events come from a client whose session is already being left. None
               // may publish, so the trail has nothing between leaving and idle, and the kick-out
               // must not turn the end state into an error.
               Q_EMIT rig.client(1).remoteUserEnter(QStringLiteral("u9"));
               Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u9"));
               Q_EMIT rig.client(1).connectionStateChanged(QStringLiteral("CONNECTED"), false);
               Q_EMIT rig.client(1).kickedOut(QString());
               // The leave waits for the room entry the kit is still working on; the client is
               // disposed of only after that step has returned.
               QVERIFY(!leave.done());
               rig.kit.release(held);
               QVERIFY(join.done() && leave.done());
               QVERIFY(!leave.failed());
               // The overtaken join reports the cancellation, while the leave that overtook it
               // succeeds.
               failure = join.failureCode();
           })
        << QStringLiteral("VOICE_JOIN_CANCELLED") << QStringList{joining, leaving, idleState}
        << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1)) << idle();

    // The speaker is selected after the client is created but before the room is entered, so this
    // cancels one step earlier than the row above. The expected calls have no enterRoom, yet the
    // client still goes through the whole teardown.
    QTest::newRow("leave while the join selects its speaker")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.hold(QStringLiteral("setCurrentSpeaker"));
               TaskOutcome<void> join(rig.transport.join(credentials(), withDevices()));
               TaskOutcome<void> leave(rig.transport.leave());
               // The kit accepts spk-1 here, but the final snapshot has no speakerId: a join
               // records its devices only when it succeeds.
               rig.kit.release(QStringLiteral("setCurrentSpeaker"));
               QVERIFY(join.done() && leave.done());
               failure = join.failureCode();
           })
        << QStringLiteral("VOICE_JOIN_CANCELLED") << QStringList{joining, leaving, idleState}
        << (QStringList{QStringLiteral("create #1"), QStringLiteral("setCurrentSpeaker spk-1")}
            << disposeCalls(1))
        << idle();

    {
        // After a kick-out the room key and both user lists stay as they were, so the error
        // snapshot still shows who was there.
        VoiceSnapshot expected = connected();
        expected.state = error;
        expected.connectionState = QStringLiteral("disconnected");
        // Only u2 is announced by an enter event; u3 is listed because its audio started, which
        // counts as being present.
        expected.remoteUserIds = QStringList{QStringLiteral("u2"), QStringLiteral("u3")};
        expected.remoteAudioUserIds = QStringList{QStringLiteral("u3")};
        expected.lastError = QStringLiteral("VOICE_KICKED_OUT");
        // Stands in when the kit gives no reason; the second row replaces it with the text that
        // the kit sent.
        expected.kickedReason = QStringLiteral("kicked");
        // Builds a script per reason. The inner lambda copies the reason, since the outer
        // parameter is gone by the time the row runs.
        const auto kick = [](const QString &reason) {
            return Script([reason](Rig &rig, QString &) {
                rig.join();
                Q_EMIT rig.client(1).remoteUserEnter(QStringLiteral("u2"));
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u3"));
                Q_EMIT rig.client(1).kickedOut(reason);
            });
        };
        const QStringList calls = joinCalls(1) << volumeCall(QStringLiteral("u3"), 80) << disposeCalls(1);
        // After the join's own "connected", one more comes from u2 entering and one from u3's
        // audio; the kick-out then adds a single error.
        const QStringList trail{joining, connectedState, connectedState, connectedState, error};
        QTest::newRow("kick-out without a reason")
            << kick(QString()) << QString() << trail << calls << expected;
        // The first row already holds its own copy of the snapshot, so changing the variable here
        // affects only the second row.
        expected.kickedReason = QStringLiteral("room dissolved");
        QTest::newRow("kick-out with a reason")
            << kick(QStringLiteral("room dissolved")) << QString() << trail << calls << expected;
    }

    // The kick-out has already freed client #1, so the new join goes from error straight to
    // joining, without the leaving and idle steps of a join that replaces a live session. The end
    // state also shows that the old error and kick reason are cleared.
    QTest::newRow("join after a kick-out starts at once")
        << Script([](Rig &rig, QString &) {
               rig.join();
               Q_EMIT rig.client(1).kickedOut(QString());
               rig.join(QStringLiteral("order-43"));
           })
        << QString() << QStringList{joining, connectedState, error, joining, connectedState}
        << (joinCalls(1) << disposeCalls(1) << joinCalls(2, QStringLiteral("order-43")))
        << connected(QStringLiteral("order-43"));

    {
        // Two outcomes differ here: the join itself fails as cancelled, while the snapshot keeps
        // VOICE_KICKED_OUT as its lastError. The cancelled join must not publish a second error
        // over the first.
        VoiceSnapshot expected = connected();
        expected.state = error;
        expected.connectionState = QStringLiteral("disconnected");
        expected.lastError = QStringLiteral("VOICE_KICKED_OUT");
        expected.kickedReason = QStringLiteral("kicked");
        QTest::newRow("kick-out during joining")
            << Script([held](Rig &rig, QString &failure) {
                   rig.kit.hold(held);
                   TaskOutcome<void> join(rig.transport.join(credentials(), {}));
                   Q_EMIT rig.client(1).kickedOut(QString());
                   // A kick-out does not cut the held room entry short; the join settles only once
                   // that step returns.
                   QVERIFY(!join.done());
                   rig.kit.release(held);
                   QVERIFY(join.done());
                   failure = join.failureCode();
               })
            << QStringLiteral("VOICE_JOIN_CANCELLED") << QStringList{joining, error}
            << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1)) << expected;
    }

    // The second join replaces client #1 by #2, passing through leaving and idle. The late events
    // of #1 would each alter the snapshot if they were not tied to the current client, and its
    // kick-out would end the new session.
    QTest::newRow("a replaced client's events change nothing")
        << Script([](Rig &rig, QString &) {
               rig.join();
               rig.join(QStringLiteral("order-43"));
               Q_EMIT rig.client(1).remoteUserEnter(QStringLiteral("u2"));
               Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u2"));
               Q_EMIT rig.client(1).connectionStateChanged(QStringLiteral("DISCONNECTED"), true);
               Q_EMIT rig.client(1).kickedOut(QString());
           })
        << QString() << QStringList{joining, connectedState, leaving, idleState, joining, connectedState}
        << (joinCalls(1) << disposeCalls(1) << joinCalls(2, QStringLiteral("order-43")))
        << connected(QStringLiteral("order-43"));

    {
        // Shared by two rows that get to muted in different ways: a listen-only join starts out
        // that way, the other row mutes a running microphone.
        VoiceSnapshot expected = connected();
        expected.muted = true;
        QTest::newRow("muting a listen-only join") << Script([](Rig &rig, QString &failure) {
            rig.join(kRoom, listenOnly());
            // Unmuting is refused although the state is connected, because a listen-only join
            // started no local audio that could be updated. The refusal publishes nothing and
            // leaves the snapshot muted.
            failure = test::failureCodeOf(rig.transport.setMuted(false));
        }) << QStringLiteral("VOICE_NOT_CONNECTED") << QStringList{joining, connectedState}
                                                   << QStringList{joinCalls(1).at(0), joinCalls(1).at(1)}
                                                   << expected;
        // A successful mute sends one update that carries only the mute flag and publishes one
        // more snapshot.
        QTest::newRow("muting while connected")
            << Script([](Rig &rig, QString &failure) {
                   rig.join();
                   failure = test::failureCodeOf(rig.transport.setMuted(true));
               })
            << QString() << QStringList{joining, connectedState, connectedState}
            << (joinCalls(1) << QStringLiteral("#1 updateLocalAudio mute=true")) << expected;
    }
    // A refused change has no side effects: no snapshot, no kit call, and no mute wish kept for a
    // later join.
    QTest::newRow("muting while idle") << Script([](Rig &rig, QString &failure) {
        failure = test::failureCodeOf(rig.transport.setMuted(true));
    }) << QStringLiteral("VOICE_NOT_CONNECTED")
                                       << QStringList{} << QStringList{} << idle();
    // After the kick-out there is no client to update. The choice is refused and not remembered,
    // so the expected snapshot has no microphoneId.
    QTest::newRow("changing the microphone after a kick-out") << Script([](Rig &rig, QString &failure) {
        rig.join();
        Q_EMIT rig.client(1).kickedOut(QString());
        failure = test::failureCodeOf(rig.transport.setMicrophone(QStringLiteral("mic-3")));
    }) << QStringLiteral("VOICE_NOT_CONNECTED") << QStringList{joining, connectedState, error}
                                                              << (joinCalls(1) << disposeCalls(1)) <<
        [] {
            // Built in a lambda that is called on the spot, so the adjusted snapshot can be
            // streamed into the row as one expression.
            VoiceSnapshot s = connected();
            s.state = QStringLiteral("error");
            s.connectionState = QStringLiteral("disconnected");
            s.kickedReason = QStringLiteral("kicked");
            s.lastError = QStringLiteral("VOICE_KICKED_OUT");
            return s;
        }();
    {
        // Unlike the refused change above, this one is recorded in the snapshot, after an update
        // that names only the microphone and leaves the mute flag out.
        VoiceSnapshot expected = connected();
        expected.microphoneId = QStringLiteral("mic-3");
        QTest::newRow("changing the microphone while connected")
            << Script([](Rig &rig, QString &failure) {
                   rig.join();
                   failure = test::failureCodeOf(rig.transport.setMicrophone(QStringLiteral("mic-3")));
               })
            << QString() << QStringList{joining, connectedState, connectedState}
            << (joinCalls(1) << QStringLiteral("#1 updateLocalAudio microphoneId=mic-3")) << expected;
    }

    {
        // Both users are known only through their audio, so the two lists are equal. Each gets
        // volume 80, the value in force when none was set: u2 before the refused change, u3 after
        // it.
        VoiceSnapshot expected = connected();
        expected.remoteUserIds = QStringList{QStringLiteral("u2"), QStringLiteral("u3")};
        expected.remoteAudioUserIds = expected.remoteUserIds;
        // Four entries: the join gives two, the audio of u2 and of u3 one each. The refused
        // setVolume() adds none.
        const QStringList trail{joining, connectedState, connectedState, connectedState};
        const QStringList calls = joinCalls(1) << volumeCall(QStringLiteral("u2"), 80)
                                               << volumeCall(QStringLiteral("u3"), 80);
        // Covers both sides of the range 0 to 100 and the values that slip through naive
        // comparisons: NaN compares false with everything, so a check such as "below 0 or above
        // 100" would let it pass.
        const struct {
            const char *name;
            double volume;
        } refused[] = {{"volume 101 refused", 101},
                       {"volume -1 refused", -1},
                       {"volume NaN refused", std::nan("")},
                       {"volume infinity refused", std::numeric_limits<double>::infinity()}};
        for (const auto &row : refused) {
            // Copied out of the row because the script runs after the array has gone; capturing
            // the reference would leave it dangling.
            const double volume = row.volume;
            QTest::newRow(row.name) << Script([volume](Rig &rig, QString &failure) {
                rig.join();
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u2"));
                // setVolume() reports a refusal by throwing rather than through a task, so the
                // call is wrapped in a callable. No failure becomes an empty code, the table's
                // sign for success.
                failure = test::failureOf([&] { rig.transport.setVolume(volume); }).value_or(QString());
                // The stored volume is unchanged for a participant who starts
                // later.
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u3"));
            }) << QStringLiteral("VOICE_INVALID_VOLUME")
                                    << trail << calls << expected;
        }
    }

    {
        // u4 enters without audio and so appears only among the users. The expected calls hold no
        // volume for u4, neither at entry nor when the volume changes.
        VoiceSnapshot expected = connected();
        expected.remoteUserIds = QStringList{QStringLiteral("u2"), QStringLiteral("u3"), QStringLiteral("u4"),
                                             QStringLiteral("u5")};
        expected.remoteAudioUserIds =
            QStringList{QStringLiteral("u2"), QStringLiteral("u3"), QStringLiteral("u5")};
        // Used for both ends of the permitted range, 0 and 100, which have to be accepted.
        const auto silence = [](double volume) {
            return Script([volume](Rig &rig, QString &failure) {
                rig.join();
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u2"));
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u3"));
                Q_EMIT rig.client(1).remoteUserEnter(QStringLiteral("u4"));
                failure = test::failureOf([&] { rig.transport.setVolume(volume); }).value_or(QString());
                // Arrives after the change and gets the new volume straight away, with no call for
                // the earlier 80.
                Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u5"));
            });
        };
        // Six entries: two from the join and one for each event of u2, u3, u4 and u5. Setting the
        // volume publishes nothing, as it is not part of the snapshot.
        const QStringList trail{joining,        connectedState, connectedState,
                                connectedState, connectedState, connectedState};
        // With volume 0 the calls after the join read u2 80, u3 80, u2 0, u3 0, u5 0. The change
        // goes to the current audio users in the order they are listed.
        const auto calls = [](int volume) {
            return joinCalls(1) << volumeCall(QStringLiteral("u2"), 80)
                                << volumeCall(QStringLiteral("u3"), 80)
                                << volumeCall(QStringLiteral("u2"), volume)
                                << volumeCall(QStringLiteral("u3"), volume)
                                << volumeCall(QStringLiteral("u5"), volume);
        };
        QTest::newRow("volume 0 reaches every audio user and later ones")
            << silence(0) << QString() << trail << calls(0) << expected;
        QTest::newRow("volume 100 reaches every audio user and later ones")
            << silence(100) << QString() << trail << calls(100) << expected;
    }

    {
        // Local audio updates run one at a time. The first is in the kit's hands when the leave
        // arrives, the second still waits its turn and must be dropped.
        const QString update = QStringLiteral("updateLocalAudio");
        QTest::newRow("audio updates never reach a client being disposed")
            << Script([update](Rig &rig, QString &failure) {
                   rig.join();
                   rig.kit.hold(update);
                   TaskOutcome<void> sent(rig.transport.setMuted(true));
                   TaskOutcome<void> queued(rig.transport.setMuted(false));
                   TaskOutcome<void> leave(rig.transport.leave());
                   // The teardown waits for the update the kit is applying.
                   QCOMPARE(rig.kit.callLog().last(), QStringLiteral("#1 updateLocalAudio mute=true"));
                   rig.kit.release(update);
                   // The update already sent counts as a success, but the trail shows no further
                   // "connected" for it, because the session was being left when it returned. The
                   // queued one fails without reaching the kit.
                   QVERIFY(sent.done() && queued.done() && leave.done());
                   QVERIFY(!sent.failed());
                   failure = queued.failureCode();
               })
            << QStringLiteral("VOICE_NOT_CONNECTED")
            << QStringList{joining, connectedState, leaving, idleState}
            << (joinCalls(1) << QStringLiteral("#1 updateLocalAudio mute=true") << disposeCalls(1)) << idle();
    }

    // A scripted failure applies to the call's result, not to its logging, so destroy still
    // appears in the expected calls. The problem ends as a warning and the leave itself succeeds.
    QTest::newRow("a failing destroy: the leave still ends idle") << Script([](Rig &rig, QString &failure) {
        rig.kit.fail(QStringLiteral("destroy"), QStringLiteral("destroy failed (-1)"));
        // Has to be set before the warning is emitted. It also acts as a check, since Qt Test
        // fails the row if the message does not appear; the inner quotes belong to the text, as a
        // streamed QString is printed quoted.
        QTest::ignoreMessage(QtWarningMsg, "freeing the voice client failed: \"destroy failed (-1)\"");
        rig.join();
        failure = test::failureCodeOf(rig.transport.leave());
    }) << QString() << QStringList{joining, connectedState, leaving, idleState}
                                                                  << (joinCalls(1) << disposeCalls(1))
                                                                  << idle();
    // Two things go wrong, the room entry and then the cleanup. The caller and lastError both get
    // the first; the destroy failure must not replace it.
    QTest::newRow("a failing destroy: a failed join keeps its own failure")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("destroy"), QStringLiteral("destroy failed (-1)"));
               QTest::ignoreMessage(QtWarningMsg, "freeing the voice client failed: \"destroy failed (-1)\"");
               rig.kit.fail(QStringLiteral("enterRoom"), QStringLiteral("enter room refused (-100018)"));
               failure = test::failureCodeOf(rig.transport.join(credentials(), {}));
           })
        << QStringLiteral("enter room refused (-100018)") << QStringList{joining, error}
        << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1))
        << failed(QStringLiteral("enter room refused (-100018)"));
    // Cleanup trouble stays out of both results: the join still reads as cancelled and the leave
    // still succeeds.
    QTest::newRow("a failing destroy: a leave that overtakes a join")
        << Script([held](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("destroy"), QStringLiteral("destroy failed (-1)"));
               QTest::ignoreMessage(QtWarningMsg, "freeing the voice client failed: \"destroy failed (-1)\"");
               rig.kit.hold(held);
               TaskOutcome<void> join(rig.transport.join(credentials(), {}));
               TaskOutcome<void> leave(rig.transport.leave());
               rig.kit.release(held);
               QVERIFY(join.done() && leave.done() && !leave.failed());
               failure = join.failureCode();
           })
        << QStringLiteral("VOICE_JOIN_CANCELLED") << QStringList{joining, leaving, idleState}
        << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1)) << idle();
    // A failing teardown step does not end the sequence. If it did, a failed stopLocalAudio would
    // leave the client in the room and never freed.
    QTest::newRow("stopping and exiting failing do not keep the client from being freed")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("stopLocalAudio"), QStringLiteral("not capturing"));
               rig.kit.fail(QStringLiteral("exitRoom"), QStringLiteral("not in a room"));
               rig.join();
               failure = test::failureCodeOf(rig.transport.leave());
           })
        << QString() << QStringList{joining, connectedState, leaving, idleState}
        << (joinCalls(1) << disposeCalls(1)) << idle();

    QTest::newRow("a kit failure while joining becomes the error record")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("startLocalAudio"), QStringLiteral("microphone busy"));
               // Combined with the failure, the hold delays the error until release, which leaves
               // room for an event in the middle of the join.
               rig.kit.hold(QStringLiteral("startLocalAudio"));
               TaskOutcome<void> join(rig.transport.join(credentials(), {}));
               // Events of the current client count while it is still joining: this one publishes
               // a second "joining" and sets u2's volume. The failure then drops the user again,
               // as failed() lists none.
               Q_EMIT rig.client(1).remoteAudioAvailable(QStringLiteral("u2"));
               rig.kit.release(QStringLiteral("startLocalAudio"));
               QVERIFY(join.done());
               failure = join.failureCode();
           })
        << QStringLiteral("microphone busy") << QStringList{joining, joining, error}
        << (joinCalls(1) << QStringLiteral("#1 setRemoteAudioVolume u2 80") << disposeCalls(1))
        << failed(QStringLiteral("microphone busy"));
    // With no text from the kit, a general code takes its place both in the task's failure and in
    // lastError, so an error state is not left without a cause.
    QTest::newRow("a join step failing without a message")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("enterRoom"), QString());
               failure = test::failureCodeOf(rig.transport.join(credentials(), {}));
           })
        << QStringLiteral("VOICE_TRANSPORT_FAILED") << QStringList{joining, error}
        << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1))
        << failed(QStringLiteral("VOICE_TRANSPORT_FAILED"));
    // A failed join has already disposed of its client, so the next one needs no leave and gets a
    // fresh client, #2. The scripted failure stays in force until succeed() lifts it.
    QTest::newRow("a join after a failed join starts at once")
        << Script([](Rig &rig, QString &failure) {
               rig.kit.fail(QStringLiteral("enterRoom"), QStringLiteral("network down"));
               failure = test::failureCodeOf(rig.transport.join(credentials(), {}));
               rig.kit.succeed(QStringLiteral("enterRoom"));
               rig.join();
           })
        << QStringLiteral("network down") << QStringList{joining, error, joining, connectedState}
        << (QStringList{joinCalls(1).at(0), joinCalls(1).at(1)} << disposeCalls(1) << joinCalls(2))
        << connected();
}

// Runs one row on its own Rig. The failure code is compared first, then the trail and the calls,
// so a broken row stops at the earliest difference.
void TestVoiceTransport::scenarios() {
    QFETCH(Script, script);
    QFETCH(QString, failure);
    QFETCH(QStringList, trail);
    QFETCH(QStringList, calls);
    QFETCH(VoiceSnapshot, expected);

    Rig rig;
    QString raised;
    script(rig, raised);
    // A failing QVERIFY inside the script returns only from that lambda. Without this check the
    // comparisons below would go on with a half-finished scenario.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(raised, failure);
    QCOMPARE(rig.trail(), trail);
    QCOMPARE(rig.kit.callLog(), calls);
    QCOMPARE(rig.transport.current(), expected);
    // Some rows publish nothing, and last() must not be called on an empty list. Otherwise the
    // last published snapshot has to agree with current(), so listeners and callers see the same
    // state.
    if (!rig.published.isEmpty())
        QCOMPARE(rig.published.last(), expected);
}

void TestVoiceTransport::twoLeavesShareOneDisposal() {
    Rig rig;
    rig.join();
    // Keeps the first leave in progress, so that the second one meets it instead of starting after
    // it.
    rig.kit.hold(QStringLiteral("exitRoom"));
    TaskOutcome<void> first(rig.transport.leave());
    TaskOutcome<void> second(rig.transport.leave());
    QVERIFY(!first.done() && !second.done());
    rig.kit.release(QStringLiteral("exitRoom"));
    QVERIFY(first.done() && second.done());
    QVERIFY(!first.failed() && !second.failed());
    // Both callers are served by a single teardown and a single leaving, idle pair.
    QCOMPARE(rig.kit.callLog(), joinCalls(1) << disposeCalls(1));
    QCOMPARE(rig.trail(), (QStringList{"joining", "connected", "leaving", "idle"}));

    // A leave after the shared one ended is a new one.
    TaskOutcome<void> third(rig.transport.leave());
    QVERIFY(third.done());
    // Skips the four states of the join and the shared leave, and looks only at what the third
    // leave added.
    QCOMPARE(rig.trail().mid(4), (QStringList{"leaving", "idle"}));
}

// Each row names the kit call to hold, whether a room is joined beforehand, whether the running
// operation is a leave or a join, and the state it is stuck in.
void TestVoiceTransport::joinWhileBusy_data() {
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("joinFirst");
    QTest::addColumn<bool>("leaveFirst");
    QTest::addColumn<QString>("busyState");
    QTest::newRow("while joining") << QStringLiteral("enterRoom") << false << false
                                   << QStringLiteral("joining");
    QTest::newRow("while leaving") << QStringLiteral("exitRoom") << true << true << QStringLiteral("leaving");
}

void TestVoiceTransport::joinWhileBusy() {
    QFETCH(QString, held);
    QFETCH(bool, joinFirst);
    QFETCH(bool, leaveFirst);
    QFETCH(QString, busyState);

    Rig rig;
    // Runs before the hold is set, so this first join completes even in a row that stalls a later
    // step.
    if (joinFirst)
        rig.join();
    rig.kit.hold(held);
    // Filled in one of two branches and kept alive past them, because the outcome is read again
    // after the refusal.
    std::optional<TaskOutcome<void>> running;
    if (leaveFirst)
        running.emplace(rig.transport.leave());
    else
        running.emplace(rig.transport.join(credentials(), {}));
    QCOMPARE(rig.transport.current().state, busyState);
    const QStringList callsBefore = rig.kit.callLog();

    // The refusal is immediate: it does not queue behind the held operation, makes no kit call and
    // leaves the state alone.
    TaskOutcome<void> refused(rig.transport.join(credentials(QStringLiteral("order-43")), {}));
    QVERIFY(refused.done());
    QCOMPARE(refused.failureCode(), QStringLiteral("VOICE_TRANSPORT_BUSY"));
    QCOMPARE(rig.kit.callLog(), callsBefore);
    QCOMPARE(rig.transport.current().state, busyState);

    // The operation that was running is unharmed.
    rig.kit.release(held);
    QVERIFY(running->done());
    QVERIFY(!running->failed());
    // connected() here means order-42, the room of the running join; order-43 from the refused one
    // must not show up.
    QCOMPARE(rig.transport.current(), leaveFirst ? idle() : connected());
}

// A join is refused while another operation runs, but on a settled connection it is accepted and
// performs the leave itself. Holding exitRoom makes the stage in between observable.
void TestVoiceTransport::joinWhileConnectedLeavesFirst() {
    Rig rig;
    rig.join();
    rig.kit.hold(QStringLiteral("exitRoom"));
    TaskOutcome<void> second(rig.transport.join(credentials(QStringLiteral("order-43")), {}));
    QCOMPARE(rig.transport.current().state, QStringLiteral("leaving"));
    // The new client is made only once the old one is gone.
    QCOMPARE(rig.kit.clientCount(), 1);
    rig.kit.release(QStringLiteral("exitRoom"));
    QVERIFY(second.done());
    QVERIFY(!second.failed());
    QCOMPARE(rig.trail(), (QStringList{"joining", "connected", "leaving", "idle", "joining", "connected"}));
    QCOMPARE(rig.kit.callLog(), joinCalls(1) << disposeCalls(1) << joinCalls(2, QStringLiteral("order-43")));
    QCOMPARE(rig.transport.current(), connected(QStringLiteral("order-43")));
}

// The kit's text is matched exactly: known upper-case names are translated and anything else
// becomes "disconnected". The reconnecting flag is passed on separately, so RECONNECTING with true
// gives "disconnected" and reconnecting.
void TestVoiceTransport::connectionEventsKeepConnected_data() {
    QTest::addColumn<QString>("kitState");
    QTest::addColumn<bool>("isReconnecting");
    QTest::addColumn<QString>("connectionState");
    QTest::newRow("connecting again") << QStringLiteral("CONNECTING") << true << QStringLiteral("connecting");
    QTest::newRow("disconnected") << QStringLiteral("DISCONNECTED") << false
                                  << QStringLiteral("disconnected");
    QTest::newRow("unknown text") << QStringLiteral("RECONNECTING") << true << QStringLiteral("disconnected");
    QTest::newRow("lower case is not the kit's")
        << QStringLiteral("connected") << false << QStringLiteral("disconnected");
}

void TestVoiceTransport::connectionEventsKeepConnected() {
    QFETCH(QString, kitState);
    QFETCH(bool, isReconnecting);
    QFETCH(QString, connectionState);

    Rig rig;
    rig.join();
    Q_EMIT rig.client(1).connectionStateChanged(kitState, isReconnecting);
    // Only the two connection fields differ from a fresh join; state stays "connected", because
    // losing the link is not leaving the room.
    VoiceSnapshot expected = connected();
    expected.connectionState = connectionState;
    expected.reconnecting = isReconnecting;
    QCOMPARE(rig.transport.current(), expected);

    Q_EMIT rig.client(1).connectionStateChanged(QStringLiteral("CONNECTED"), false);
    QCOMPARE(rig.transport.current(), connected());
    // One "connected" comes from the join and one from each of the two connection events.
    QCOMPARE(rig.trail(), (QStringList{"joining", "connected", "connected", "connected"}));
    // Still connected as far as the room goes: the microphone can be muted.
    QCOMPARE(test::failureCodeOf(rig.transport.setMuted(true)), QString());
}

void TestVoiceTransport::networkReportsPublishEveryTime() {
    Rig rig;
    rig.join();
    AudioRoomClient::NetworkQuality report;
    report.uplinkNetworkQuality = 1;
    report.downlinkNetworkQuality = 3;
    report.uplinkRtt = 42;
    report.downlinkRtt = 57;
    report.uplinkLoss = 0.5;
    report.downlinkLoss = 12;
    Q_EMIT rig.client(1).networkQuality(report);
    Q_EMIT rig.client(1).networkQuality(report);
    // joining and connected from the join, then one snapshot per report, even though the second
    // report equals the first.
    QCOMPARE(rig.published.size(), 4);
    QCOMPARE(rig.published.at(2), rig.published.at(3));

    // The kit's round-trip fields map to the snapshot fields with the Ms suffix, with the numbers
    // unchanged: 42 stays 42.
    VoiceSnapshot expected = connected();
    expected.uplinkNetworkQuality = 1;
    expected.downlinkNetworkQuality = 3;
    expected.uplinkRttMs = 42;
    expected.downlinkRttMs = 57;
    expected.uplinkLoss = 0.5;
    expected.downlinkLoss = 12;
    QCOMPARE(rig.transport.current(), expected);

    // A field the kit left out is none again, not the last value.
    AudioRoomClient::NetworkQuality partial;
    partial.downlinkRtt = 80;
    Q_EMIT rig.client(1).networkQuality(partial);
    VoiceSnapshot afterPartial = connected();
    afterPartial.downlinkRttMs = 80;
    QCOMPARE(rig.transport.current(), afterPartial);

    // A new join starts without the old room's figures.
    rig.join(QStringLiteral("order-43"));
    // The last two entries belong to the new join, joining and then connected, so this reads its
    // joining snapshot: the figure 80 must be gone from there already.
    QCOMPARE(rig.published.at(rig.published.size() - 2).downlinkRttMs, std::nullopt);
}

void TestVoiceTransport::remoteAudioWithoutEnter() {
    Rig rig;
    rig.join();
    auto &client = rig.client(1);
    // Audio without a preceding enter event puts u2 in both lists. The repeat and the later enter
    // for u2 must not list it twice, and u2 keeps its place ahead of u3.
    Q_EMIT client.remoteAudioAvailable(QStringLiteral("u2"));
    Q_EMIT client.remoteAudioAvailable(QStringLiteral("u2"));
    Q_EMIT client.remoteUserEnter(QStringLiteral("u3"));
    Q_EMIT client.remoteUserEnter(QStringLiteral("u2"));
    QCOMPARE(rig.transport.current().remoteUserIds, (QStringList{"u2", "u3"}));
    QCOMPARE(rig.transport.current().remoteAudioUserIds, QStringList{"u2"});
    // Each arrival of audio gets the volume, even a repeated one.
    QCOMPARE(rig.kit.callLog().mid(3), (QStringList{volumeCall("u2", 80), volumeCall("u2", 80)}));

    // Ending audio removes u2 from the audio users only; the participant is still in the room.
    Q_EMIT client.remoteAudioUnavailable(QStringLiteral("u2"));
    QCOMPARE(rig.transport.current().remoteUserIds, (QStringList{"u2", "u3"}));
    QCOMPARE(rig.transport.current().remoteAudioUserIds, QStringList{});

    Q_EMIT client.remoteAudioAvailable(QStringLiteral("u3"));
    // Leaving the room removes u3 from both lists, with no separate event for the end of its
    // audio.
    Q_EMIT client.remoteUserExit(QStringLiteral("u3"));
    QCOMPARE(rig.transport.current().remoteUserIds, QStringList{"u2"});
    QCOMPARE(rig.transport.current().remoteAudioUserIds, QStringList{});

    // A participant the kit refuses a volume for still shows as speaking.
    rig.kit.fail(QStringLiteral("setRemoteAudioVolume"), QStringLiteral("no such user"));
    Q_EMIT client.remoteAudioAvailable(QStringLiteral("u4"));
    QCOMPARE(rig.transport.current().remoteAudioUserIds, QStringList{"u4"});
}

// In the last row the choice reports no failure, since the kit did accept it, and yet no speakerId
// is stored, because a leave came in between.
void TestVoiceTransport::speaker_data() {
    QTest::addColumn<QString>("failWith");
    QTest::addColumn<bool>("overtaken");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<std::optional<QString>>("speakerId");
    QTest::newRow("chosen while idle") << QString() << false << QString() << std::optional<QString>("spk-2");
    QTest::newRow("the kit refuses it") << QStringLiteral("no such device") << false
                                        << QStringLiteral("no such device") << std::optional<QString>();
    QTest::newRow("overtaken by a leave") << QString() << true << QString() << std::optional<QString>();
}

void TestVoiceTransport::speaker() {
    QFETCH(QString, failWith);
    QFETCH(bool, overtaken);
    QFETCH(QString, failure);
    QFETCH(std::optional<QString>, speakerId);

    Rig rig;
    if (!failWith.isEmpty())
        rig.kit.fail(QStringLiteral("setCurrentSpeaker"), failWith);
    // Applies to all rows: the leave needs a pending call to overtake, and a scripted failure
    // arrives on release in the same way.
    rig.kit.hold(QStringLiteral("setCurrentSpeaker"));
    TaskOutcome<void> choosing(rig.transport.setSpeaker(QStringLiteral("spk-2")));
    // With no client to free, the leave finishes at once and does not wait for the held speaker
    // call.
    if (overtaken) {
        TaskOutcome<void> leave(rig.transport.leave());
        QVERIFY(leave.done());
    }
    rig.kit.release(QStringLiteral("setCurrentSpeaker"));
    QVERIFY(choosing.done());
    QCOMPARE(choosing.failureCode(), failure);
    // The speaker belongs to the kit and not to a client, so the call has no #number and works
    // without a session.
    QCOMPARE(rig.kit.callLog(), QStringList{"setCurrentSpeaker spk-2"});
    QCOMPARE(rig.transport.current().speakerId, speakerId);
    QCOMPARE(rig.transport.current().state, QStringLiteral("idle"));
}

void TestVoiceTransport::joinArguments_data() {
    QTest::addColumn<VoiceJoinOptions>("options");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("muted");

    // The room entry is the same for all options, so rows differ only in the calls around it.
    const QString entry = joinCalls(1).at(1);
    QTest::newRow("defaults") << VoiceJoinOptions{} << joinCalls(1) << false;
    QTest::newRow("chosen devices")
        << withDevices()
        << QStringList{"create #1", "setCurrentSpeaker spk-1", entry,
                       "#1 startLocalAudio publish=true mute=false microphoneId=mic-1"}
        << false;
    // Muted and listen-only both end with muted set, but by different routes: a muted join still
    // starts publishing, with mute=true, while a listen-only one starts no audio.
    VoiceJoinOptions muted;
    muted.muted = true;
    QTest::newRow("muted") << muted
                           << QStringList{"create #1", entry, "#1 startLocalAudio publish=true mute=true"}
                           << true;
    QTest::newRow("listen-only") << listenOnly() << QStringList{"create #1", entry} << true;
}

void TestVoiceTransport::joinArguments() {
    QFETCH(VoiceJoinOptions, options);
    QFETCH(QStringList, calls);
    QFETCH(bool, muted);

    Rig rig;
    rig.join(kRoom, options);
    QCOMPARE(rig.kit.callLog(), calls);
    VoiceSnapshot expected = connected();
    expected.muted = muted;
    // Both choices are none in the rows without devices, so the snapshot simply mirrors the
    // options once the join is through.
    expected.microphoneId = options.microphoneId;
    expected.speakerId = options.speakerId;
    QCOMPARE(rig.transport.current(), expected);
    // While the join runs the old choices stay: the devices change only once
    // it succeeded.
    QCOMPARE(rig.published.first().microphoneId, std::nullopt);
    // The room key, unlike the devices, is already set in the first snapshot, the one with state
    // joining.
    QCOMPARE(rig.published.first().roomKey, std::optional<QString>(kRoom));
}

void TestVoiceTransport::deviceLists() {
    Rig rig;
    const QList<AudioRoomKit::Device> microphones{{"mic-1", "Built-in"}, {"virt", "Virtual cable"}};
    const QList<AudioRoomKit::Device> speakers{{"spk-1", "Headphones"}};
    rig.kit.setMicrophones(microphones);
    rig.kit.setSpeakers(speakers);
    // Called without an argument, the list asks for permission, as the logged
    // requestPermission=true shows; the speaker call passes false to cover the other value.
    QCOMPARE(test::awaitTask(rig.transport.microphoneList()), microphones);
    QCOMPARE(test::awaitTask(rig.transport.speakerList(false)), speakers);
    QCOMPARE(rig.kit.callLog(),
             (QStringList{"microphoneList requestPermission=true", "speakerList requestPermission=false"}));

    rig.kit.fail(QStringLiteral("microphoneList"), QStringLiteral("permission denied"));
    TaskOutcome<QList<AudioRoomKit::Device>> refused(rig.transport.microphoneList());
    QVERIFY(refused.done());
    QCOMPARE(refused.failureCode(), QStringLiteral("permission denied"));
    // Listing devices is a plain query: neither a result nor a refusal changes the session or
    // publishes a snapshot.
    QVERIFY(rig.published.isEmpty());
}

void TestVoiceTransport::microphoneLevelOfTheCurrentClientOnly() {
    Rig rig;
    QList<int> levels;
    QObject::connect(&rig.transport, &VoiceTransport::localAudioLevel, &rig.transport,
                     [&levels](int level) { levels.append(level); });
    rig.join();
    Q_EMIT rig.client(1).localAudioLevel(37);
    // The old client is still being freed while the next join waits.
    rig.kit.hold(QStringLiteral("exitRoom"));
    TaskOutcome<void> next(rig.transport.join(credentials(QStringLiteral("order-43")), {}));
    // Sent by client #1 while its exitRoom is held. The session is already leaving, so the 90 must
    // not be passed on.
    Q_EMIT rig.client(1).localAudioLevel(90);
    rig.kit.release(QStringLiteral("exitRoom"));
    QVERIFY(next.done() && !next.failed());
    Q_EMIT rig.client(2).localAudioLevel(12);
    // Only 37 from the first session and 12 from the second arrive. The six snapshots counted
    // below all come from the session changes: joining, connected, leaving, idle, joining,
    // connected.
    QCOMPARE(levels, (QList<int>{37, 12}));
    // The level is no change of the session.
    QCOMPARE(rig.published.size(), 6);
}

// Runs the tests with a QCoreApplication, so no display is needed. The test class is declared in
// this source file, so the generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestVoiceTransport)
#include "tst_voicetransport.moc"
