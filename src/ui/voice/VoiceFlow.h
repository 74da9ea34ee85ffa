#pragma once

#include "ui/voice/ClaimContext.h"
#include "ui/voice/VoiceCredentials.h"
#include "ui/voice/VoiceFlowState.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quolm::ui {

class CoreApi;
class CurrentLanguage;
class HostBridge;
class PushToTalkHotkey;
class Preferences;
class VoiceEndpointClaim;
class VoiceInBrowser;
class VoiceMessageLine;
class VoiceTransport;

// The application side of voice, for as long as the shell lives: it fetches
// room credentials, drives the voice session and the endpoint claim, keeps
// the device choices and push-to-talk, lists the rooms and opens the browser
// fallback. Every outcome ends in the one message line. The voice screens
// show `state()` and call the operations; they hold no voice logic.
class VoiceFlow final : public QObject {
    Q_OBJECT
public:
    static inline const QString roomLanguageKey = QStringLiteral("quolm-gaming:voice-room-language-default");

    struct Setup {
        CoreApi &api;
        // None without an audio kit: every join then fails.
        VoiceTransport *transport = nullptr;
        VoiceEndpointClaim &claim;
        VoiceMessageLine &line;
        const CurrentLanguage &language;
        Preferences &preferences;
        VoiceInBrowser &browser;
        // A sign-out is under way: joins do nothing meanwhile.
        std::function<bool()> signingOut;
        // Shows a blocking alert (the browser fallback's failures).
        std::function<void(const QString &text)> alert;
        // The main window's: inside the Host it carries the global hotkey.
        HostBridge &bridge;
    };

    explicit VoiceFlow(Setup setup, QObject *parent = nullptr);
    ~VoiceFlow() override;

    const VoiceFlowState &state() const { return m_state; }

    QCoro::Task<> refreshVoiceRooms();
    QCoro::Task<> joinOrderVoice(QString orderId);
    QCoro::Task<> joinRoomVoice(QString roomId);
    QCoro::Task<> joinVoice(VoiceCredentials credentials, QString joiningKey, ClaimContext context);
    QCoro::Task<> leaveVoice();
    QCoro::Task<> toggleMute();
    QCoro::Task<> togglePushToTalk();
    QCoro::Task<> talkDown();
    QCoro::Task<> talkUp();
    // "F6" … "F12"; another text is ignored.
    void chooseHotkey(const QString &key);
    QCoro::Task<> listDevices(bool requestPermission);
    QCoro::Task<> chooseMicrophone(QString deviceId);
    QCoro::Task<> chooseSpeaker(QString deviceId);
    QCoro::Task<> setRoomLanguage(QString roomId, QString languageCode);
    QCoro::Task<> openVoiceInBrowser(QString orderId);

    // The account changed or signed out: its rooms and its news go.
    void resetAccount();

Q_SIGNALS:
    void changed();
    // The microphone's level, 0–100; 0 once the session is no longer
    // connected.
    void microphoneLevelChanged(int level);

private:
    enum class Listing { Asked, AfterJoin };

    QCoro::Task<> refreshOnce(quint64 generation);
    QCoro::Task<> joinWithToken(QString path, QString joiningKey, ClaimContext context);
    // The room, then the claim, under the joining key already set.
    QCoro::Task<> enterAndClaim(VoiceCredentials credentials, ClaimContext context);
    bool signingOut() const;
    QCoro::Task<> listDevicesFor(bool requestPermission, Listing listing);
    QCoro::Task<> setMutedQuietly(bool muted);
    void setSnapshot(const VoiceSnapshot &snapshot);
    void setJoiningKey(std::optional<QString> key);
    void showMessage(const QString &key, const QString &error = {});
    void clearMessage();
    bool connected() const;
    bool sameSession(quint64 generation) const;
    void publish();
    static QString resolveRoomLanguage(Preferences &preferences, const QString &interfaceLanguage);

    void showHotkey();

    Setup m_setup;
    std::unique_ptr<PushToTalkHotkey> m_hotkey;
    VoiceFlowState m_state;
    int m_level = 0;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    quint64 m_refreshAgainGeneration = 0;
};

} // namespace quolm::ui
