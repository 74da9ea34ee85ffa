#include "host/NotificationCommands.h"

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "host/CommandBus.h"
#include "platform/NotificationService.h"

#include <QPointer>

namespace quolm::host {
namespace {

// QChar::isSpace covers the Unicode White_Space set (separators Zs, Zl, Zp
// and the ASCII and Latin-1 controls), so "\u3000" or "\u00a0" alone are as
// empty as spaces, while a zero-width space is text.
bool hasNonWhiteSpace(const QString &text) {
    for (const QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

QString unreachableError() {
    return QStringLiteral("the desktop notification service is not reachable");
}

// Both texts hold something to read, and there is a service to post to.
void requirePostable(const QString &title, const QString &body,
                     const QPointer<platform::NotificationService> &service) {
    if (!hasNonWhiteSpace(title) || !hasNonWhiteSpace(body))
        throw Failure(QStringLiteral("INVALID_NOTIFICATION"));
    if (!service)
        throw Failure(unreachableError());
}

} // namespace

void registerNotificationCommands(CommandBus &bus, platform::NotificationService *notifications) {
    bus.registerCommand({
        QStringLiteral("send_native_notification"),
        {{QStringLiteral("title"), JsonKind::String}, {QStringLiteral("body"), JsonKind::String}},
        CallerRule::anyWindow(),
        [service = QPointer<platform::NotificationService>(notifications)](
            CommandCall call) -> QCoro::Task<QJsonValue> {
            const QString title = call.string(QStringLiteral("title"));
            const QString body = call.string(QStringLiteral("body"));
            requirePostable(title, body, service);
            // Posted untrimmed: the text is the caller's.
            co_await service->post(title, body);
            co_return QJsonValue::Null;
        },
    });

    // The activity notifications of the main window: the same text rule as
    // `send_native_notification`, plus the data (`extra`) that names what the
    // notification speaks of, so that a click can open it. Only the main
    // window learns of clicks, so only it may post what can be clicked.
    bus.registerCommand({
        QStringLiteral("plugin:notification|notify"),
        {{QStringLiteral("title"), JsonKind::String},
         {QStringLiteral("body"), JsonKind::String},
         {QStringLiteral("extra"), JsonKind::Object}},
        CallerRule::mainWindowOnly(),
        [service = QPointer<platform::NotificationService>(notifications)](
            CommandCall call) -> QCoro::Task<QJsonValue> {
            const QString title = call.string(QStringLiteral("title"));
            const QString body = call.string(QStringLiteral("body"));
            requirePostable(title, body, service);
            co_await service->post(title, body, call.value(QStringLiteral("extra")));
            co_return QJsonValue::Null;
        },
    });

    // The permission pair the UI layer asks before and after posting. A
    // missing service refuses rather than fails: the caller only wants to know
    // whether notifications can show.
    bus.registerCommand({
        QStringLiteral("plugin:notification|is_permission_granted"),
        {},
        // A shell service of the main window, like every "plugin:" command.
        CallerRule::mainWindowOnly(),
        [service =
             QPointer<platform::NotificationService>(notifications)](CommandCall) -> QCoro::Task<QJsonValue> {
            if (!service)
                co_return false;
            const bool granted = co_await service->permissionGranted();
            co_return granted;
        },
    });
    // The desktops this runs on have no permission prompt for an installed
    // application (on Linux the notification server either answers or not):
    // a request answers what the service allows right now.
    bus.registerCommand({
        QStringLiteral("plugin:notification|request_permission"),
        {},
        // A shell service of the main window, like every "plugin:" command.
        CallerRule::mainWindowOnly(),
        [service =
             QPointer<platform::NotificationService>(notifications)](CommandCall) -> QCoro::Task<QJsonValue> {
            bool granted = false;
            if (service)
                granted = co_await service->permissionGranted();
            co_return granted ? QStringLiteral("granted") : QStringLiteral("denied");
        },
    });
}

void forwardNotificationClicks(CommandBus &bus, platform::NotificationService &notifications) {
    // The overlay windows cannot act on a click (they may not bring the main
    // window back), so the event goes to the main window alone.
    QObject::connect(
        &notifications, &platform::NotificationService::activated, &bus, [&bus](const QJsonValue &clickData) {
            bus.emitEvent({labels::main}, QStringLiteral("plugin:notification|action"), clickData);
        });
}

} // namespace quolm::host
