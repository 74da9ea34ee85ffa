/*
 * Turns the calls and callbacks of the SDK's cloud object into coroutines and Qt signals.
 * enterRoom() and exitRoom() start an operation and then wait on a shared result, which
 * onEnterRoom(), onError() or onExitRoom() settles later. Callbacks first copy what they need out
 * of the SDK's arguments, then continue through invokeMethod() on this object's thread. That keeps
 * the results and the collected network figures on one thread, without a lock.
 */
#include "ui/voice/kit/TrtcRoomClient.h"

#include "common/Failure.h"

#include <QMetaObject>

namespace quolm::ui {
namespace {

// The SDK's exit reasons: 0 left on request, 1 removed by the server, 2 the
// room dissolved. Both removals are this client being put out.
constexpr int exitKicked = 1;
constexpr int exitDissolved = 2;

QString textOf(const char *text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

TrtcRoomClient::TrtcRoomClient(liteav::ITRTCCloud &cloud, QObject *parent)
    : AudioRoomClient(parent)
    , m_cloud(cloud) {
    m_cloud.addCallback(this);
    // The local level, for the speaking indicator: ten reports a second.
    m_cloud.enableAudioVolumeEvaluation(100);
}

TrtcRoomClient::~TrtcRoomClient() {
    // destroy() has already removed the callback when the flag is set, so it is not removed a
    // second time.
    if (!m_destroyed)
        m_cloud.removeCallback(this);
}

QCoro::Task<> TrtcRoomClient::enterRoom(RoomEntry entry) {
    liteav::TRTCParams params;
    // The parameters hold bare pointers into these byte arrays, so the arrays must be named locals
    // that live until the SDK call has returned. A temporary would leave the pointers dangling.
    const QByteArray userId = entry.userId.toUtf8();
    const QByteArray userSig = entry.userSig.toUtf8();
    const QByteArray room = entry.strRoomId.toUtf8();
    params.sdkAppId = entry.sdkAppId.toUInt();
    params.userId = userId.constData();
    params.userSig = userSig.constData();
    params.strRoomId = room.constData();
    params.role = liteav::TRTCRoleAnchor;
    // A real-time call; remote audio plays by itself, no video is received.
    m_cloud.enterRoom(params, liteav::TRTCAppSceneAudioCall);
    // Awaiting a copy in the coroutine's own frame means the awaited object is not a member that
    // goes away with the client.
    const SharedResult<void> entered = m_entered;
    co_await entered;
}

QCoro::Task<> TrtcRoomClient::startLocalAudio(LocalAudioStart start) {
    // The microphone is selected before capture starts, so a device that cannot be selected throws
    // and nothing is captured. Without an id the SDK's current device is used.
    if (start.microphoneId) {
        liteav::ITXDeviceManager *manager = m_cloud.getDeviceManager();
        if (!manager || manager->setCurrentDevice(liteav::TXMediaDeviceTypeMic,
                                                  start.microphoneId->toUtf8().constData()) != 0)
            throw Failure(QStringLiteral("DEVICE_ERROR"));
    }
    m_cloud.startLocalAudio(liteav::TRTCAudioQualitySpeech);
    m_cloud.muteLocalAudio(start.mute);
    co_return;
}

// The two fields are independent, and an absent one leaves its setting as it is. When both are
// given, a failed device change throws before the mute state is touched.
QCoro::Task<> TrtcRoomClient::updateLocalAudio(LocalAudioUpdate update) {
    if (update.microphoneId) {
        liteav::ITXDeviceManager *manager = m_cloud.getDeviceManager();
        if (!manager || manager->setCurrentDevice(liteav::TXMediaDeviceTypeMic,
                                                  update.microphoneId->toUtf8().constData()) != 0)
            throw Failure(QStringLiteral("DEVICE_ERROR"));
    }
    if (update.mute)
        m_cloud.muteLocalAudio(*update.mute);
    co_return;
}

void TrtcRoomClient::setRemoteAudioVolume(const QString &userId, int volume) {
    m_cloud.setRemoteAudioVolume(userId.toUtf8().constData(), volume);
}

QCoro::Task<> TrtcRoomClient::stopLocalAudio() {
    m_cloud.stopLocalAudio();
    co_return;
}

QCoro::Task<> TrtcRoomClient::exitRoom() {
    m_cloud.exitRoom();
    const SharedResult<void> exited = m_exited;
    co_await exited;
}

void TrtcRoomClient::destroy() {
    m_destroyed = true;
    m_cloud.removeCallback(this);
}

// The SDK's reports reach the event loop before they become events: they may
// come on its own threads.

void TrtcRoomClient::onError(TXLiteAVError errCode, const char *errMsg, void *) {
    // Copied here because the lambda may run after the callback has returned, when the SDK's
    // pointer need no longer be valid.
    const QString text = textOf(errMsg);
    const int code = int(errCode);
    // With this object as context, a call from another thread is queued to the object's own
    // thread, and is dropped if the object is deleted first. A call already on that thread runs at
    // once.
    QMetaObject::invokeMethod(this, [this, text, code] {
        // An error counts only while entering is still undecided; later ones are ignored here.
        // Without a message the code stands in, so -5 gives "TRTC_ERROR_-5".
        if (!m_entered.settled())
            m_entered.reject(std::make_exception_ptr(
                Failure(text.isEmpty() ? QStringLiteral("TRTC_ERROR_%1").arg(code) : text)));
    });
}

void TrtcRoomClient::onEnterRoom(int result) {
    QMetaObject::invokeMethod(this, [this, result] {
        // Only a positive result means the room was entered. The sign is flipped for the failure
        // text: -3 gives "TRTC_ENTER_FAILED_3".
        if (result > 0)
            m_entered.resolve();
        else
            m_entered.reject(
                std::make_exception_ptr(Failure(QStringLiteral("TRTC_ENTER_FAILED_%1").arg(-result))));
    });
}

void TrtcRoomClient::onExitRoom(int reason) {
    QMetaObject::invokeMethod(this, [this, reason] {
        // Resolved for every reason, so a wait in exitRoom() also ends when the server removes the
        // client. Reason 0 emits no event.
        m_exited.resolve();
        if (reason == exitKicked)
            Q_EMIT kickedOut(QStringLiteral("kicked"));
        else if (reason == exitDissolved)
            Q_EMIT kickedOut(QStringLiteral("room dissolved"));
    });
}

void TrtcRoomClient::onRemoteUserEnterRoom(const char *userId) {
    const QString id = textOf(userId);
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT remoteUserEnter(id); });
}

void TrtcRoomClient::onRemoteUserLeaveRoom(const char *userId, int) {
    const QString id = textOf(userId);
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT remoteUserExit(id); });
}

void TrtcRoomClient::onUserAudioAvailable(const char *userId, bool available) {
    const QString id = textOf(userId);
    QMetaObject::invokeMethod(this, [this, id, available] {
        if (available)
            Q_EMIT remoteAudioAvailable(id);
        else
            Q_EMIT remoteAudioUnavailable(id);
    });
}

void TrtcRoomClient::onNetworkQuality(liteav::TRTCQualityInfo localQuality,
                                      liteav::TRTCQualityInfo *remoteQuality, uint32_t remoteQualityCount) {
    const double uplink = double(localQuality.quality);
    // The downlink is the worst of what arrives from the others.
    std::optional<double> downlink;
    // Stays empty when nobody else is reported, which keeps "no downlink" apart from a quality of
    // 0. Remote values of 2, 4 and 3 give 4.
    for (uint32_t index = 0; index < remoteQualityCount; ++index)
        downlink = std::max(downlink.value_or(0), double(remoteQuality[index].quality));
    QMetaObject::invokeMethod(this, [this, uplink, downlink] {
        m_network.uplinkNetworkQuality = uplink;
        m_network.downlinkNetworkQuality = downlink;
        emitNetwork();
    });
}

void TrtcRoomClient::onStatistics(const liteav::TRTCStatistics &statistics) {
    const double rtt = double(statistics.rtt);
    const double upLoss = double(statistics.upLoss);
    const double downLoss = double(statistics.downLoss);
    // Only stores the figures; they go out with the next onNetworkQuality() report. The SDK gives
    // one round-trip time, so both directions carry it.
    QMetaObject::invokeMethod(this, [this, rtt, upLoss, downLoss] {
        m_network.uplinkRtt = rtt;
        m_network.downlinkRtt = rtt;
        m_network.uplinkLoss = upLoss;
        m_network.downlinkLoss = downLoss;
    });
}

void TrtcRoomClient::emitNetwork() {
    Q_EMIT networkQuality(m_network);
}

void TrtcRoomClient::onConnectionLost() {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT connectionStateChanged(QStringLiteral("DISCONNECTED"), true); });
}

void TrtcRoomClient::onTryToReconnect() {
    QMetaObject::invokeMethod(this,
                              [this] { Q_EMIT connectionStateChanged(QStringLiteral("CONNECTING"), true); });
}

void TrtcRoomClient::onConnectionRecovery() {
    QMetaObject::invokeMethod(this,
                              [this] { Q_EMIT connectionStateChanged(QStringLiteral("CONNECTED"), false); });
}

void TrtcRoomClient::onUserVoiceVolume(liteav::TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount,
                                       uint32_t) {
    // The local user is the entry without a user id.
    for (uint32_t index = 0; index < userVolumesCount; ++index) {
        // Both a null and an empty id mark the local user; entries with an id belong to others and
        // are skipped.
        if (userVolumes[index].userId && *userVolumes[index].userId)
            continue;
        // Capped so that listeners get at most 100: a volume of 130 is reported as 100.
        const int level = int(std::min<uint32_t>(userVolumes[index].volume, 100));
        QMetaObject::invokeMethod(this, [this, level] { Q_EMIT localAudioLevel(level); });
    }
}

} // namespace quolm::ui
