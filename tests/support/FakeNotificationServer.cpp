#include "support/FakeNotificationServer.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace quolm::test {
namespace {
const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer(QObject *parent)
    : QObject(parent) {}

FakeNotificationServer::~FakeNotificationServer() {
    unregisterFromSessionBus();
}

void FakeNotificationServer::unregisterFromSessionBus() {
    if (m_registered) {
        QDBusConnection::sessionBus().unregisterObject(objectPath);
        QDBusConnection::sessionBus().unregisterService(serviceName);
    }
    m_registered = false;
}

void FakeNotificationServer::invokeAction(uint id, const QString &actionKey) {
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    QDBusConnection::sessionBus().send(signal);
}

void FakeNotificationServer::closeNotification(uint id, uint reason) {
    QDBusMessage signal =
        QDBusMessage::createSignal(objectPath, serviceName, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    QDBusConnection::sessionBus().send(signal);
}

bool FakeNotificationServer::registerOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_registered = bus.isConnected() && bus.registerService(serviceName) &&
                   bus.registerObject(objectPath, this, QDBusConnection::ExportAllSlots);
    return m_registered;
}

uint FakeNotificationServer::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints,
                                    int) {
    m_posted.append({appName, summary, body, actions, hints});
    Q_EMIT notified();
    if (!m_failure.isEmpty() && calledFromDBus()) {
        // Answer the call with an error, as a broken service would.
        sendErrorReply(QDBusError::Failed, m_failure);
        return 0;
    }
    m_posted.last().id = m_nextId;
    return m_nextId++;
}

QStringList FakeNotificationServer::GetCapabilities() {
    if (!m_capabilitiesFailure.isEmpty() && calledFromDBus()) {
        sendErrorReply(QDBusError::Failed, m_capabilitiesFailure);
        return {};
    }
    return m_capabilities;
}

void FakeNotificationServer::CloseNotification(uint) {}

} // namespace quolm::test
