#pragma once

#include "async/SharedResult.h"
#include "ui/voice/kit/AudioRoomClient.h"
#include "ui/voice/kit/AudioRoomKit.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace quolm::test {

class ScriptedRoomClient;

// A stand-in for the real-time audio kit, which cannot run here: it does
// nothing but write down every call, in order and with its arguments, and do
// what the test scripted for it.
//
// The call log has one line per call, made when the call begins:
//   "create #1"                         the kit's static side; clients are
//   "setCurrentSpeaker spk-1"           numbered from 1 in order of creation
//   "microphoneList requestPermission=true", "speakerList requestPermission=false"
//   "#1 enterRoom sdkAppId=… userId=… userSig=… strRoomId=…"
//   "#1 startLocalAudio publish=true mute=false[ microphoneId=…]"
//   "#1 updateLocalAudio[ mute=…][ microphoneId=…]"
//   "#1 setRemoteAudioVolume <userId> <volume>"
//   "#1 stopLocalAudio", "#1 exitRoom", "#1 destroy"
//
// A call is named by its function name ("enterRoom", "destroy",
// "setCurrentSpeaker", …), on the kit and on every client alike. hold(name)
// makes each later asynchronous call of that name wait after it is logged
// until release(name); fail(name, text) makes each later call of that name
// (held ones once released) raise Failure(text), until succeed(name). Kit
// events are the clients' signals: a test emits them on client(n).
class ScriptedRoomKit : public ui::AudioRoomKit {
public:
    ScriptedRoomKit();
    ~ScriptedRoomKit() override;

    std::unique_ptr<ui::AudioRoomClient> create() override;
    QCoro::Task<QList<Device>> microphoneList(bool requestPermission) override;
    QCoro::Task<QList<Device>> speakerList(bool requestPermission) override;
    QCoro::Task<> setCurrentSpeaker(QString deviceId) override;

    QStringList callLog() const { return m_calls; }
    void clearCallLog() { m_calls.clear(); }

    void hold(const QString &call);
    // Lets every waiting call of that name go on, in the order they came, and
    // stops holding new ones.
    void release(const QString &call);
    // How many calls of that name wait now.
    int waiting(const QString &call) const { return m_waiting.value(call); }
    void fail(const QString &call, const QString &text);
    void succeed(const QString &call);

    void setMicrophones(QList<Device> devices) { m_microphones = std::move(devices); }
    void setSpeakers(QList<Device> devices) { m_speakers = std::move(devices); }

    // Clients made so far, from 1; null once the owner deleted it.
    ScriptedRoomClient *client(int number) const;
    int clientCount() const { return int(m_clients.size()); }

    // Used by the clients.
    QCoro::Task<> perform(QString call, QString line);
    void performNow(const QString &call, const QString &line);

private:
    QStringList m_calls;
    QHash<QString, SharedResult<void>> m_holds;
    QHash<QString, int> m_waiting;
    QHash<QString, QString> m_failures;
    QList<Device> m_microphones;
    QList<Device> m_speakers;
    QList<QPointer<ScriptedRoomClient>> m_clients;
};

// One client of the scripted kit. Its signals are the kit events; a test
// emits them directly.
class ScriptedRoomClient : public ui::AudioRoomClient {
    Q_OBJECT
public:
    ScriptedRoomClient(ScriptedRoomKit &kit, int number);

    int number() const { return m_number; }

    QCoro::Task<> enterRoom(RoomEntry entry) override;
    QCoro::Task<> startLocalAudio(LocalAudioStart start) override;
    QCoro::Task<> updateLocalAudio(LocalAudioUpdate update) override;
    void setRemoteAudioVolume(const QString &userId, int volume) override;
    QCoro::Task<> stopLocalAudio() override;
    QCoro::Task<> exitRoom() override;
    void destroy() override;

private:
    QString line(const QString &text) const;

    ScriptedRoomKit &m_kit;
    int m_number;
};

} // namespace quolm::test
