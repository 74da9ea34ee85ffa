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
// The action a server invokes when the notification body itself is clicked.
const QString defaultAction = QStringLiteral("default");

QDBusMessage methodCall(const QString &method) {
    return QDBusMessage::createMethodCall(service, path, service, method);
}

QString errorText(const QDBusError &error) {
    return error.message().isEmpty() ? error.name() : error.message();
}

} // namespace

DBusNotificationService::DBusNotificationService(QString appName, QString desktopEntry, QObject *parent)
    : NotificationService(parent)
    , m_appName(std::move(appName))
    , m_desktopEntry(std::move(desktopEntry)) {}

void DBusNotificationService::subscribeToClicks(QDBusConnection &bus) {
    // Only clicks on notifications this process posted are reported, so the
    // bus is first asked for them with the first notification that can be
    // clicked, not at start-up.
    if (m_subscribed)
        return;
    // Subscribing by the well-known name: only the notification server's own
    // signals are delivered, whichever process holds the name.
    bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    m_subscribed = true;
}

QCoro::Task<> DBusNotificationService::post(QString title, QString body, QJsonValue clickData) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw Failure(QStringLiteral("the desktop notification service is not reachable"));

    // A server that announces "body-markup" reads the body as markup: "<b>"
    // would turn bold and "<img src=…>" would load a file. Escaped, the body
    // shows exactly the characters it was given. The summary is never markup.
    const QDBusPendingReply<QStringList> capabilities =
        co_await bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")));
    if (capabilities.isError())
        throw Failure(errorText(capabilities.error()));
    if (capabilities.value().contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    const bool clickable = !clickData.isNull() && !clickData.isUndefined();
    QDBusMessage call = methodCall(QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), m_desktopEntry}};
    // The default action has no visible button; it only makes the server
    // report a click on the notification.
    const QStringList actions = clickable ? QStringList{defaultAction, QString()} : QStringList{};
    call << m_appName << uint(0) << QString() << title << body << actions << hints << int(-1);
    if (clickable)
        subscribeToClicks(bus);

    QDBusPendingReply<uint> reply = co_await bus.asyncCall(call);
    if (reply.isError())
        throw Failure(errorText(reply.error()));
    if (clickable)
        m_clickData.insert(reply.value(), clickData);
}

QCoro::Task<bool> DBusNotificationService::permissionGranted() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    // A real call rather than a name lookup: a server that is only
    // activatable gets started by it, and one that is stuck counts as absent.
    const QDBusMessage reply = co_await bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")));
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

void DBusNotificationService::onActionInvoked(uint id, const QString &actionKey) {
    if (actionKey != defaultAction)
        return;
    const auto found = m_clickData.constFind(id);
    if (found != m_clickData.constEnd())
        Q_EMIT activated(found.value());
}

void DBusNotificationService::onNotificationClosed(uint id, uint) {
    m_clickData.remove(id);
}

} // namespace quolm::platform
