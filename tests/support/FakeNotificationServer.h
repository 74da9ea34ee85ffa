#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quolm::test {

// The desktop notification service, registered on the test's private
// session bus (run the test under dbus-run-session). Records every Notify
// call; can be told to fail.
class FakeNotificationServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Posted {
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0; // 0 when the call was answered with an error
    };

    explicit FakeNotificationServer(QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Takes the well-known name on the session bus; false when it cannot.
    bool registerOnSessionBus();
    // Gives the name up again, as a notification server that went away.
    void unregisterFromSessionBus();

    const QList<Posted> &posted() const { return m_posted; }
    void failWith(const QString &message) { m_failure = message; }
    // What GetCapabilities announces; "body" and "actions" until told
    // otherwise. A desktop that reads markup in the body adds "body-markup".
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    void failCapabilitiesWith(const QString &message) { m_capabilitiesFailure = message; }

    // Broadcasts the server's signals as a desktop does when the person
    // clicks a notification or it goes away.
    void invokeAction(uint id, const QString &actionKey);
    void closeNotification(uint id, uint reason);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);

Q_SIGNALS:
    void notified();

private:
    QList<Posted> m_posted;
    QString m_failure;
    QStringList m_capabilities{QStringLiteral("body"), QStringLiteral("actions")};
    QString m_capabilitiesFailure;
    uint m_nextId = 1;
    bool m_registered = false;
};

} // namespace quolm::test
