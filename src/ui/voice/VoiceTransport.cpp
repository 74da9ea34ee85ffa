/*
 * Runs one voice room connection at a time over the audio kit and publishes a copy of its state
 * after each change. `join` fills a slot with a new client, `leave` or a kick-out takes the slot
 * away, and both ends meet in `dispose`, which frees a client once. Each join, leave and kick-out
 * raises `m_generation`, so work that resumes after an await can tell that it has been overtaken
 * and must not touch the snapshot. Microphone updates pass through `m_audioQueue` in order, and
 * the disposal queues behind them.
 */
#include "ui/voice/VoiceTransport.h"

#include "common/Detached.h"
#include "common/Failure.h"

#include <QLoggingCategory>

#include <cmath>
#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcVoiceTransport, "quolm.voice.transport")

namespace quolm::ui {
namespace {

const QString stateIdle = QStringLiteral("idle");
const QString stateJoining = QStringLiteral("joining");
const QString stateConnected = QStringLiteral("connected");
const QString stateLeaving = QStringLiteral("leaving");
const QString stateError = QStringLiteral("error");

QString busyCode() {
    return QStringLiteral("VOICE_TRANSPORT_BUSY");
}
QString cancelledCode() {
    return QStringLiteral("VOICE_JOIN_CANCELLED");
}
QString notConnectedCode() {
    return QStringLiteral("VOICE_NOT_CONNECTED");
}

// The failure's own text: a Failure's code, a standard exception's message,
// nothing for anything else.
QString messageOf(const std::exception_ptr &error) {
    // An `exception_ptr` can only be inspected by throwing it again. The empty result of the last
    // branch makes `runJoin` fall back to its general code.
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.code();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return {};
    }
}

// The match is exact: any other text from the kit, an empty one included, counts as
// "disconnected".
QString connectionStateOf(const QString &kitState) {
    if (kitState == QLatin1String("CONNECTED"))
        return QStringLiteral("connected");
    if (kitState == QLatin1String("CONNECTING"))
        return QStringLiteral("connecting");
    return QStringLiteral("disconnected");
}

void appendOnce(QStringList &list, const QString &item) {
    if (!list.contains(item))
        list.append(item);
}

// A step that does nothing. `runDisposal` queues it to learn when the steps ahead of it are
// finished.
QCoro::Task<> drained() {
    co_return;
}

} // namespace

VoiceTransport::VoiceTransport(AudioRoomKit &kit, QObject *parent)
    : QObject(parent)
    , m_kit(kit) {}

VoiceTransport::~VoiceTransport() = default;

// A second join is refused while one is joining or leaving, but a join from a connected room
// leaves that room first. After a failure or a kick-out `m_instance` is already empty, so the new
// join starts at once.
QCoro::Task<> VoiceTransport::join(VoiceCredentials credentials, VoiceJoinOptions options) {
    if (m_snapshot.state == stateJoining || m_snapshot.state == stateLeaving)
        throw Failure(busyCode());
    if (m_instance) {
        auto leaving = leave();
        co_await std::move(leaving);
        // Checked again because another caller may have started a join or a leave while this one
        // waited.
        if (m_snapshot.state == stateJoining || m_snapshot.state == stateLeaving)
            throw Failure(busyCode());
    }
    // Taken after the leave above, which raises the counter itself; a number drawn earlier would
    // be stale and the first checkpoint would cancel this join.
    const quint64 generation = ++m_generation;

    m_snapshot.state = stateJoining;
    m_snapshot.roomKey = credentials.strRoomId;
    m_snapshot.remoteUserIds.clear();
    m_snapshot.remoteAudioUserIds.clear();
    m_snapshot.connectionState = QStringLiteral("connecting");
    m_snapshot.reconnecting = false;
    clearNetwork();
    m_snapshot.kickedReason.reset();
    m_snapshot.lastError.reset();
    publish();

    auto slot = std::make_shared<ClientSlot>();
    m_instance = slot;
    // Remembered for `updateLocalAudio`: a listener who joined without publishing has no local
    // audio to update, even when connected.
    m_publishingAudio = options.publishAudio;

    // Set before the work starts: a leave begun by a listener while the join
    // still runs synchronously must find it.
    SharedResult<void> pending;
    m_pendingJoin = pending;
    // The parameters of `runJoin` are taken by value, so the coroutine keeps its own copies after
    // this lambda is gone.
    auto operation = [this, slot, generation, credentials, options] {
        return runJoin(slot, generation, credentials, options);
    };
    SharedResult<void>::drive(std::move(operation), pending);
    pending.whenSettled([this, pending] {
        // Only the entry of this join is cleared. After a kick-out a new join may have stored its
        // own result before the old one settles.
        if (m_pendingJoin && m_pendingJoin->sameAs(pending))
            m_pendingJoin.reset();
    });
    co_await pending;
}

// Each await is followed by a checkpoint, because a leave or kick-out may have happened meanwhile.
// For example, a join with generation 5 is overtaken by a leave that sets 6; the next checkpoint
// throws VOICE_JOIN_CANCELLED and the catch below frees the client.
QCoro::Task<> VoiceTransport::runJoin(Slot slot, quint64 generation, VoiceCredentials credentials,
                                      VoiceJoinOptions options) {
    // Kept outside the handler because C++ does not allow `co_await` inside a catch block, and the
    // disposal has to be awaited.
    std::exception_ptr error;
    try {
        // Made inside the join so a kit that cannot make a client fails this
        // join like any other step instead of leaving it "joining".
        slot->client = m_kit.create();
        if (!slot->client)
            throw Failure(QStringLiteral("VOICE_TRANSPORT_FAILED"));
        // Connected before entering the room, so that events the client sends during the entry are
        // not missed.
        connectEvents(slot, generation);

        if (options.speakerId) {
            auto selecting = m_kit.setCurrentSpeaker(*options.speakerId);
            co_await std::move(selecting);
        }
        checkpoint(slot.get(), generation);

        AudioRoomClient::RoomEntry entry;
        entry.sdkAppId = credentials.sdkAppId;
        entry.userId = credentials.userId;
        entry.userSig = credentials.userSig;
        entry.strRoomId = credentials.strRoomId;
        auto entering = slot->client->enterRoom(std::move(entry));
        co_await std::move(entering);
        checkpoint(slot.get(), generation);

        if (options.publishAudio) {
            AudioRoomClient::LocalAudioStart start;
            start.publish = true;
            start.mute = options.muted;
            start.microphoneId = options.microphoneId;
            auto starting = slot->client->startLocalAudio(std::move(start));
            co_await std::move(starting);
        }
        checkpoint(slot.get(), generation);

        // No await lies between the last checkpoint and this point, so a cancelled join cannot
        // report itself connected.
        m_snapshot.state = stateConnected;
        m_snapshot.connectionState = QStringLiteral("connected");
        m_snapshot.reconnecting = false;
        m_snapshot.roomKey = credentials.strRoomId;
        // Joining without publishing always reads as muted: `publishAudio` false with `muted`
        // false still gives true.
        m_snapshot.muted = !options.publishAudio || options.muted;
        m_snapshot.microphoneId = options.microphoneId;
        m_snapshot.speakerId = options.speakerId;
        m_snapshot.lastError.reset();
        publish();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }

    // The disposal contains its own failures, so the caller hears about the
    // join's failure and never about the teardown's.
    const SharedResult<void> disposal = dispose(slot);
    co_await disposal;

    QString message = messageOf(error);
    if (message.isEmpty())
        message = QStringLiteral("VOICE_TRANSPORT_FAILED");
    // The state stays "joining" until the disposal is done, which keeps other joins out. If a
    // leave or a kick-out took the slot, the snapshot belongs to it and is left alone here.
    if (isCurrent(slot.get(), generation)) {
        m_instance.reset();
        m_snapshot.state = stateError;
        m_snapshot.connectionState = QStringLiteral("disconnected");
        m_snapshot.reconnecting = false;
        m_snapshot.roomKey.reset();
        m_snapshot.remoteUserIds.clear();
        m_snapshot.remoteAudioUserIds.clear();
        m_snapshot.lastError = message;
        publish();
    }
    // A Failure with a code goes on unchanged. Anything else reaches the caller as a Failure
    // carrying `message`, so callers need to handle one type only.
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        if (!failure.code().isEmpty())
            throw;
    } catch (...) {
    }
    throw Failure(message);
}

// Concurrent calls share one leave and all finish with it. Without a client it still runs through
// "leaving" to "idle", which is how the error left by a failed join or a kick-out is cleared.
QCoro::Task<> VoiceTransport::leave() {
    if (!m_pendingLeave) {
        // Stored before the work starts, so a listener that leaves again on
        // the "leaving" it is told about joins this leave.
        SharedResult<void> pending;
        m_pendingLeave = pending;
        SharedResult<void>::drive([this] { return finishLeave(); }, pending);
        pending.whenSettled([this, pending] {
            if (m_pendingLeave && m_pendingLeave->sameAs(pending))
                m_pendingLeave.reset();
        });
        co_await pending;
        co_return;
    }
    // A local copy, since the settling leave resets `m_pendingLeave` while this caller is still
    // waiting on it.
    const SharedResult<void> running = *m_pendingLeave;
    co_await running;
}

QCoro::Task<> VoiceTransport::finishLeave() {
    // Taking the slot and raising the generation come before the first publish, so a running join
    // and late client events are already outdated when listeners hear "leaving".
    const Slot slot = std::exchange(m_instance, nullptr);
    // Copied, because the join clears `m_pendingJoin` when it settles.
    const std::optional<SharedResult<void>> join = m_pendingJoin;
    const quint64 generation = ++m_generation;

    m_snapshot.state = stateLeaving;
    publish();

    // A cancelled join disposes of its own client before it settles; the `dispose` below then
    // returns that same finished result.
    if (join) {
        try {
            co_await *join;
        } catch (...) {
            // The join reports its own failure to its caller.
        }
    }
    if (slot) {
        const SharedResult<void> disposal = dispose(slot);
        co_await disposal;
    }

    if (m_generation != generation)
        co_return;
    m_snapshot.state = stateIdle;
    m_snapshot.muted = false;
    // The microphone and speaker ids are not part of the room record and survive the leave.
    clearRoomRecord();
    m_snapshot.kickedReason.reset();
    m_snapshot.lastError.reset();
    publish();
}

QCoro::Task<> VoiceTransport::setMuted(bool muted) {
    AudioRoomClient::LocalAudioUpdate update;
    update.mute = muted;
    auto updating = updateLocalAudio(std::move(update));
    co_await std::move(updating);
}

QCoro::Task<> VoiceTransport::setMicrophone(QString deviceId) {
    AudioRoomClient::LocalAudioUpdate update;
    update.microphoneId = deviceId;
    auto updating = updateLocalAudio(std::move(update));
    co_await std::move(updating);
}

// Refused at once unless connected and publishing. The slot and generation are captured now, so an
// update never moves on to a later room's client.
QCoro::Task<> VoiceTransport::updateLocalAudio(AudioRoomClient::LocalAudioUpdate update) {
    const Slot slot = m_instance;
    const quint64 generation = m_generation;
    if (!slot || m_snapshot.state != stateConnected || !m_publishingAudio)
        throw Failure(notConnectedCode());
    auto step = [this, slot, generation, update] { return applyLocalAudio(slot, generation, update); };
    auto queued = m_audioQueue.run(std::move(step));
    co_await std::move(queued);
}

QCoro::Task<> VoiceTransport::applyLocalAudio(Slot slot, quint64 generation,
                                              AudioRoomClient::LocalAudioUpdate update) {
    // Checked again because the room may have been left while this update waited its turn in the
    // queue.
    if (!isCurrent(slot.get(), generation))
        throw Failure(notConnectedCode());
    auto updating = slot->client->updateLocalAudio(update);
    co_await std::move(updating);
    // The kit accepted the update but the room has changed since, so it ends without an error and
    // leaves the snapshot to the newer room.
    if (!isCurrent(slot.get(), generation))
        co_return;
    // Only the fields the update carries are recorded: `setMuted` leaves the microphone id alone,
    // and `setMicrophone` leaves the mute state.
    if (update.mute)
        m_snapshot.muted = *update.mute;
    if (update.microphoneId)
        m_snapshot.microphoneId = update.microphoneId;
    publish();
}

// Goes to the kit itself and needs no room. If a join, leave or kick-out happens during the
// switch, the choice is not written to the snapshot.
QCoro::Task<> VoiceTransport::setSpeaker(QString deviceId) {
    const quint64 generation = m_generation;
    auto selecting = m_kit.setCurrentSpeaker(deviceId);
    co_await std::move(selecting);
    if (m_generation != generation)
        co_return;
    m_snapshot.speakerId = deviceId;
    publish();
}

void VoiceTransport::setVolume(double volume) {
    // NaN fails both range comparisons, so it needs the finite check. 0 and 100 are accepted; a
    // refused value leaves the previous volume in place.
    if (!std::isfinite(volume) || volume < 0 || volume > 100)
        throw Failure(QStringLiteral("VOICE_INVALID_VOLUME"));
    // Kept even without a client: `onRemoteAudioAvailable` applies it to each participant whose
    // audio arrives later.
    m_playbackVolume = volume;
    if (!m_instance || !m_instance->client)
        return;
    for (const QString &userId : std::as_const(m_snapshot.remoteAudioUserIds))
        applyVolume(userId);
}

QCoro::Task<QList<AudioRoomKit::Device>> VoiceTransport::microphoneList(bool requestPermission) {
    return m_kit.microphoneList(requestPermission);
}

QCoro::Task<QList<AudioRoomKit::Device>> VoiceTransport::speakerList(bool requestPermission) {
    return m_kit.speakerList(requestPermission);
}

// Safe to call repeatedly for one slot. The result is stored before the work starts, so a failed
// join and a leave that overlap wait for the same disposal.
SharedResult<void> VoiceTransport::dispose(Slot slot) {
    if (!slot->disposal) {
        SharedResult<void> disposal;
        slot->disposal = disposal;
        SharedResult<void>::drive([this, slot] { return runDisposal(slot); }, disposal);
    }
    return *slot->disposal;
}

QCoro::Task<> VoiceTransport::runDisposal(Slot slot) {
    // Everything queued before this point has had its turn: an update that
    // already reached the kit finishes first, a later one finds the client
    // gone and never reaches it.
    auto draining = m_audioQueue.run(&drained);
    co_await std::move(draining);

    AudioRoomClient *client = slot->client.get();
    // The kit made no client for this slot, so there is nothing to stop or free.
    if (!client)
        co_return;
    // Each step has its own handler, so a microphone that fails to stop does not prevent leaving
    // the room or freeing the client.
    try {
        auto stopping = client->stopLocalAudio();
        co_await std::move(stopping);
    } catch (...) {
        qCInfo(lcVoiceTransport) << "stopping the microphone failed:" << currentFailureCode();
    }
    try {
        auto exiting = client->exitRoom();
        co_await std::move(exiting);
    } catch (...) {
        qCInfo(lcVoiceTransport) << "leaving the room failed:" << currentFailureCode();
    }
    try {
        client->destroy();
    } catch (...) {
        // Contained here: a leave still ends "idle" and a failed join still
        // reports its own failure.
        qCWarning(lcVoiceTransport) << "freeing the voice client failed:" << currentFailureCode();
    }
    // Nothing is called on the client after destroy. It may be the one whose
    // call just resumed this task, so it goes once control is back in the
    // event loop.
    disconnect(client, nullptr, this, nullptr);
    // The slot gives up ownership and its pointer becomes null; `deleteLater` then performs the
    // deletion.
    slot->client.release()->deleteLater();
}

// Lets a join that is still running finish with the client before it is freed.
QCoro::Task<> VoiceTransport::disposeAfterJoin(Slot slot, std::optional<SharedResult<void>> join) {
    if (join) {
        try {
            co_await *join;
        } catch (...) {
            // The join reports its own failure to its caller.
        }
    }
    const SharedResult<void> disposal = dispose(slot);
    co_await disposal;
}

void VoiceTransport::connectEvents(const Slot &slot, quint64 generation) {
    AudioRoomClient *client = slot->client.get();
    // Used for comparison only, never dereferenced. Capturing the shared slot instead would let
    // the client's connections keep their own owner alive.
    const ClientSlot *owner = slot.get();
    // Each handler runs only while its client and generation are current: a
    // replaced client's late events change nothing.
    const auto current = [this, owner, generation] { return isCurrent(owner, generation); };

    connect(client, &AudioRoomClient::remoteUserEnter, this, [this, current](const QString &userId) {
        if (!current())
            return;
        appendOnce(m_snapshot.remoteUserIds, userId);
        publish();
    });
    connect(client, &AudioRoomClient::remoteUserExit, this, [this, current](const QString &userId) {
        if (!current())
            return;
        m_snapshot.remoteUserIds.removeAll(userId);
        // A participant who leaves must go from both lists, as the audio list is a subset of the
        // other.
        m_snapshot.remoteAudioUserIds.removeAll(userId);
        publish();
    });
    connect(client, &AudioRoomClient::remoteAudioAvailable, this, [this, current](const QString &userId) {
        if (current())
            onRemoteAudioAvailable(userId);
    });
    connect(client, &AudioRoomClient::remoteAudioUnavailable, this, [this, current](const QString &userId) {
        if (!current())
            return;
        m_snapshot.remoteAudioUserIds.removeAll(userId);
        publish();
    });
    connect(client, &AudioRoomClient::networkQuality, this,
            [this, current](const AudioRoomClient::NetworkQuality &report) {
                if (!current())
                    return;
                m_snapshot.uplinkNetworkQuality = report.uplinkNetworkQuality;
                m_snapshot.downlinkNetworkQuality = report.downlinkNetworkQuality;
                m_snapshot.uplinkRttMs = report.uplinkRtt;
                m_snapshot.downlinkRttMs = report.downlinkRtt;
                m_snapshot.uplinkLoss = report.uplinkLoss;
                m_snapshot.downlinkLoss = report.downlinkLoss;
                publish();
            });
    connect(client, &AudioRoomClient::connectionStateChanged, this,
            [this, current](const QString &state, bool isReconnecting) {
                if (!current())
                    return;
                m_snapshot.connectionState = connectionStateOf(state);
                m_snapshot.reconnecting = isReconnecting;
                publish();
            });
    connect(client, &AudioRoomClient::kickedOut, this, [this, current](const QString &reason) {
        if (current())
            onKickedOut(reason);
    });
    connect(client, &AudioRoomClient::localAudioLevel, this, [this, current](int level) {
        if (current())
            Q_EMIT localAudioLevel(level);
    });
}

// Both must match: the slot ties the work to its client, the generation to the join that started
// it.
bool VoiceTransport::isCurrent(const ClientSlot *slot, quint64 generation) const {
    return m_instance.get() == slot && m_generation == generation;
}

void VoiceTransport::checkpoint(const ClientSlot *slot, quint64 generation) const {
    if (!isCurrent(slot, generation))
        throw Failure(cancelledCode());
}

void VoiceTransport::onRemoteAudioAvailable(const QString &userId) {
    // The volume is set before listeners are told. The user is also added to the participants
    // here, in case the audio is reported before the entry; `appendOnce` prevents a duplicate.
    applyVolume(userId);
    appendOnce(m_snapshot.remoteUserIds, userId);
    appendOnce(m_snapshot.remoteAudioUserIds, userId);
    publish();
}

void VoiceTransport::onKickedOut(const QString &reason) {
    // The slot is taken first, so no later event of this client passes its check. The disposal
    // runs detached because a signal handler cannot wait for it.
    const Slot slot = std::exchange(m_instance, nullptr);
    ++m_generation;
    runDetached(disposeAfterJoin(slot, m_pendingJoin));

    m_snapshot.state = stateError;
    m_snapshot.connectionState = QStringLiteral("disconnected");
    m_snapshot.reconnecting = false;
    // An empty reason is replaced so that the field always holds a text after a kick-out.
    m_snapshot.kickedReason = reason.isEmpty() ? QStringLiteral("kicked") : reason;
    m_snapshot.lastError = QStringLiteral("VOICE_KICKED_OUT");
    publish();
}

void VoiceTransport::applyVolume(const QString &userId) {
    // The kit takes whole numbers, so 62.5 is sent as 63. Callers make sure beforehand that
    // `m_instance` holds a client.
    const int volume = static_cast<int>(std::lround(m_playbackVolume));
    AudioRoomClient *client = m_instance->client.get();
    // One participant the kit refuses does not keep the volume from the
    // others.
    runGuarded([client, &userId, volume] { client->setRemoteAudioVolume(userId, volume); },
               [](const QString &code) { qCInfo(lcVoiceTransport) << "playback volume not set:" << code; });
}

void VoiceTransport::clearNetwork() {
    m_snapshot.uplinkNetworkQuality.reset();
    m_snapshot.downlinkNetworkQuality.reset();
    m_snapshot.uplinkRttMs.reset();
    m_snapshot.downlinkRttMs.reset();
    m_snapshot.uplinkLoss.reset();
    m_snapshot.downlinkLoss.reset();
}

void VoiceTransport::clearRoomRecord() {
    m_snapshot.connectionState = QStringLiteral("disconnected");
    m_snapshot.reconnecting = false;
    m_snapshot.roomKey.reset();
    m_snapshot.remoteUserIds.clear();
    m_snapshot.remoteAudioUserIds.clear();
    clearNetwork();
}

void VoiceTransport::publish() {
    // A listener may call `leave` from within the signal and change `m_snapshot`; the copy keeps
    // this emission the same for the listeners after it.
    const VoiceSnapshot copy = m_snapshot;
    Q_EMIT changed(copy);
}

} // namespace quolm::ui
