#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

class HostBridge;
class Preferences;

// The push-to-talk key that works wherever the keyboard focus is: the
// voice flow's global hotkey, registered with the shell's global-shortcut
// service while push-to-talk is on and the client runs inside the Host.
// The game keeps receiving the key. What a press or release does is the
// voice flow's to decide.
//
// The bridge and the preferences must outlive this object.
class PushToTalkHotkey final : public QObject {
    Q_OBJECT
public:
    // Reads the stored key once.
    PushToTalkHotkey(HostBridge &bridge, Preferences &preferences, QObject *parent = nullptr);
    ~PushToTalkHotkey() override;

    static inline const QString preferenceKey = QStringLiteral("quolm-gaming:voice-ptt-hotkey");
    // "F6" … "F12", the keys a person may choose.
    static const QStringList &choices();
    // The stored value when it is one of the choices, else "F8".
    static QString normalise(const QString &stored);

    const QString &key() const { return m_key; }
    bool registered() const { return m_id.has_value(); }
    // The service's text for the last refused registration; empty while
    // registered, with push-to-talk off and outside the Host.
    const QString &error() const { return m_error; }

    // Push-to-talk mode on or off. On, inside the Host: the key is stored
    // and registered. Off: the registration is given back.
    void setWanted(bool wanted);
    // Another of the choices; anything else is ignored. With push-to-talk
    // on, the old key is given back and the new one stored and registered.
    void setKey(const QString &key);
    // The shell ends: the registration is given back and nothing is
    // registered any more.
    void stop();

Q_SIGNALS:
    // key(), registered() or error() changed.
    void changed();
    void pressed();
    void released();

private:
    // What changed() is about.
    struct Shown {
        QString key;
        bool registered = false;
        QString error;
        bool operator==(const Shown &) const = default;
    };

    Shown shown() const;
    void notifyFrom(const Shown &before);
    void registerKey();
    void giveBack();
    void shortcutChanged(int id, const QString &state);

    QPointer<HostBridge> m_bridge;
    Preferences &m_preferences;
    QString m_key;
    bool m_wanted = false;
    bool m_stopped = false;
    std::optional<int> m_id;
    // The registered key is down: a press arrived and its release did not.
    bool m_held = false;
    QString m_error;
};

} // namespace quolm::ui
