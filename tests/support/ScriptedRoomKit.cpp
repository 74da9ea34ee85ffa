#include "support/ScriptedRoomKit.h"

#include "common/Failure.h"

namespace quolm::test {
namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

ScriptedRoomKit::ScriptedRoomKit() = default;

ScriptedRoomKit::~ScriptedRoomKit() = default;

std::unique_ptr<ui::AudioRoomClient> ScriptedRoomKit::create() {
    const int number = int(m_clients.size()) + 1;
    performNow(QStringLiteral("create"), QStringLiteral("create #%1").arg(number));
    auto client = std::make_unique<ScriptedRoomClient>(*this, number);
    m_clients.append(client.get());
    return client;
}

QCoro::Task<QList<ui::AudioRoomKit::Device>> ScriptedRoomKit::microphoneList(bool requestPermission) {
    auto call = perform(QStringLiteral("microphoneList"),
                        QStringLiteral("microphoneList requestPermission=") + flag(requestPermission));
    co_await std::move(call);
    const QList<Device> devices = m_microphones;
    co_return devices;
}

QCoro::Task<QList<ui::AudioRoomKit::Device>> ScriptedRoomKit::speakerList(bool requestPermission) {
    auto call = perform(QStringLiteral("speakerList"),
                        QStringLiteral("speakerList requestPermission=") + flag(requestPermission));
    co_await std::move(call);
    const QList<Device> devices = m_speakers;
    co_return devices;
}

QCoro::Task<> ScriptedRoomKit::setCurrentSpeaker(QString deviceId) {
    auto call = perform(QStringLiteral("setCurrentSpeaker"), QStringLiteral("setCurrentSpeaker ") + deviceId);
    co_await std::move(call);
}

void ScriptedRoomKit::hold(const QString &call) {
    if (!m_holds.contains(call))
        m_holds.insert(call, SharedResult<void>());
}

void ScriptedRoomKit::release(const QString &call) {
    if (!m_holds.contains(call))
        return;
    SharedResult<void> gate = m_holds.take(call);
    gate.resolve();
}

void ScriptedRoomKit::fail(const QString &call, const QString &text) {
    m_failures.insert(call, text);
}

void ScriptedRoomKit::succeed(const QString &call) {
    m_failures.remove(call);
}

ScriptedRoomClient *ScriptedRoomKit::client(int number) const {
    if (number < 1 || number > m_clients.size())
        return nullptr;
    return m_clients.at(number - 1).data();
}

QCoro::Task<> ScriptedRoomKit::perform(QString call, QString line) {
    m_calls.append(line);
    if (m_holds.contains(call)) {
        const SharedResult<void> gate = m_holds.value(call);
        ++m_waiting[call];
        co_await gate;
        --m_waiting[call];
    }
    if (m_failures.contains(call))
        throw Failure(m_failures.value(call));
}

void ScriptedRoomKit::performNow(const QString &call, const QString &line) {
    m_calls.append(line);
    if (m_failures.contains(call))
        throw Failure(m_failures.value(call));
}

ScriptedRoomClient::ScriptedRoomClient(ScriptedRoomKit &kit, int number)
    : m_kit(kit)
    , m_number(number) {}

QCoro::Task<> ScriptedRoomClient::enterRoom(RoomEntry entry) {
    return m_kit.perform(QStringLiteral("enterRoom"),
                         line(QStringLiteral("enterRoom sdkAppId=%1 userId=%2 userSig=%3 strRoomId=%4")
                                  .arg(entry.sdkAppId, entry.userId, entry.userSig, entry.strRoomId)));
}

QCoro::Task<> ScriptedRoomClient::startLocalAudio(LocalAudioStart start) {
    QString text =
        QStringLiteral("startLocalAudio publish=%1 mute=%2").arg(flag(start.publish), flag(start.mute));
    if (start.microphoneId)
        text += QStringLiteral(" microphoneId=") + *start.microphoneId;
    return m_kit.perform(QStringLiteral("startLocalAudio"), line(text));
}

QCoro::Task<> ScriptedRoomClient::updateLocalAudio(LocalAudioUpdate update) {
    QString text = QStringLiteral("updateLocalAudio");
    if (update.mute)
        text += QStringLiteral(" mute=") + flag(*update.mute);
    if (update.microphoneId)
        text += QStringLiteral(" microphoneId=") + *update.microphoneId;
    return m_kit.perform(QStringLiteral("updateLocalAudio"), line(text));
}

void ScriptedRoomClient::setRemoteAudioVolume(const QString &userId, int volume) {
    m_kit.performNow(QStringLiteral("setRemoteAudioVolume"),
                     line(QStringLiteral("setRemoteAudioVolume %1 %2").arg(userId).arg(volume)));
}

QCoro::Task<> ScriptedRoomClient::stopLocalAudio() {
    return m_kit.perform(QStringLiteral("stopLocalAudio"), line(QStringLiteral("stopLocalAudio")));
}

QCoro::Task<> ScriptedRoomClient::exitRoom() {
    return m_kit.perform(QStringLiteral("exitRoom"), line(QStringLiteral("exitRoom")));
}

void ScriptedRoomClient::destroy() {
    m_kit.performNow(QStringLiteral("destroy"), line(QStringLiteral("destroy")));
}

QString ScriptedRoomClient::line(const QString &text) const {
    return QStringLiteral("#%1 ").arg(m_number) + text;
}

} // namespace quolm::test
