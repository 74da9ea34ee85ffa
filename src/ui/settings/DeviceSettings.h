#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

namespace quolm::ui {

class CurrentLanguage;
class HostBridge;
class Preferences;

// The preferences this device keeps for itself: text size, running in the
// background, system notifications and the chat translation target. Each one
// takes effect at start with its stored value and again on every change,
// whether or not the settings view is open; nothing here reaches the core API.
// The test notification and its message line live here too, so that the
// account reset can clear the line while no view shows it.
class DeviceSettings final : public QObject {
    Q_OBJECT
    // A dictionary key, or empty while there is nothing to say.
    Q_PROPERTY(QString testMessageKey READ testMessageKey NOTIFY testMessageChanged)
public:
    static inline const QString textSizeKey = QStringLiteral("quolm-gaming:ui-font-size");
    static inline const QString backgroundRunKey = QStringLiteral("quolm-gaming:background-run");
    static inline const QString notificationsKey = QStringLiteral("quolm-gaming:notifications");
    static inline const QString translationTargetKey = QStringLiteral("quolm-gaming:chat-translation-target");

    // The language must have started: the translation target falls back to it.
    DeviceSettings(Preferences &preferences, HostBridge &bridge, CurrentLanguage &language,
                   QObject *parent = nullptr);

    // Reads the stored values, writes them back resolved and applies each
    // one here. The Host hears of them only from tellHost() on.
    void start();
    // Tells the Host what it forgets at exit (the background-run flag) and
    // asks for the notification permission while notifications are on; from
    // then on every change reaches the Host as it is made. The application
    // calls it once its first frame is on screen.
    void tellHost();

    const QString &textSize() const { return m_textSize; }
    void setTextSize(const QString &value);
    double rootTextSize() const;
    // The main window's width: "standard" is larger in wide windows.
    void setWindowWidth(int width);

    bool backgroundRun() const { return m_backgroundRun; }
    void setBackgroundRun(bool enabled);

    // Gates the activity notifications.
    bool notificationsEnabled() const { return m_notifications; }
    void setNotificationsEnabled(bool enabled);

    const QString &translationTarget() const { return m_translationTarget; }
    // Codes outside the eight interface languages are ignored.
    void setTranslationTarget(const QString &code);

    const QString &testMessageKey() const { return m_testMessageKey; }
    // Starts the test notification; its outcome lands in the message line.
    void sendTestNotification();
    // The same flow for callers that wait for it; it never raises.
    QCoro::Task<> testNotification();
    // Also drops the outcome of a test still running.
    void clearTestMessage();

Q_SIGNALS:
    void rootTextSizeChanged(double pixels);
    void textSizeChanged(const QString &value);
    void backgroundRunChanged(bool enabled);
    void notificationsChanged(bool enabled);
    void translationTargetChanged(const QString &code);
    void testMessageChanged(const QString &key);

private:
    void applyTextSize(const QString &value);
    void applyBackgroundRun(bool enabled);
    void applyNotifications(bool enabled);
    void updateRootTextSize(bool force);
    void setTestMessage(const QString &key);

    Preferences &m_preferences;
    QPointer<HostBridge> m_bridge;
    CurrentLanguage &m_language;

    QString m_textSize;
    int m_windowWidth = 0;
    double m_rootTextSize = 0;
    bool m_started = false;
    bool m_hostTold = false;
    bool m_backgroundRun = false;
    bool m_notifications = true;
    QString m_translationTarget;
    QString m_testMessageKey;
    // Advanced whenever the message line is cleared: a test that started
    // before then has nothing more to say.
    quint64 m_testEpoch = 0;
};

} // namespace quolm::ui
