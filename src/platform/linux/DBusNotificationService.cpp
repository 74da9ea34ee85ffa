#include "platform/linux/DBusNotificationService.h"

#include "common/Failure.h"

#include <QCoroDBus>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace quolm::platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DBusNotificationService::DBusNotificationService(QString appName, QString desktopEntry, QObject *parent)
    : NotificationService(parent)
    , m_appName(std::move(appName))
    , m_desktopEntry(std::move(desktopEntry)) {}

QCoro::Task<> DBusNotificationService::post(QString title, QString body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw Failure(QStringLiteral("the desktop notification service is not reachable"));

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopEntry}};
    call << m_appName << uint(0) << QString() << title << body << QStringList() << hints << int(-1);

    QDBusPendingReply<uint> reply = co_await bus.asyncCall(call);
    if (reply.isError())
        throw Failure(reply.error().message().isEmpty() ? reply.error().name() : reply.error().message());
}

} // namespace quolm::platform
