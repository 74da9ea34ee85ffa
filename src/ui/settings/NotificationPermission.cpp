#include "ui/settings/NotificationPermission.h"

#include "ui/core/HostBridge.h"

#include <QJsonValue>

namespace quolm::ui {

QCoro::Task<bool> NotificationPermission::granted(QPointer<HostBridge> bridge) {
    if (!bridge || !bridge->insideHost())
        co_return false;
    try {
        auto task = bridge->invoke(grantedCommand);
        const QJsonValue answer = co_await std::move(task);
        co_return answer.toBool(false);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> NotificationPermission::ensure(QPointer<HostBridge> bridge) {
    auto asked = granted(bridge);
    const bool already = co_await std::move(asked);
    if (already)
        co_return true;
    if (!bridge || !bridge->insideHost())
        co_return false;
    try {
        auto task = bridge->invoke(requestCommand);
        const QJsonValue answer = co_await std::move(task);
        co_return answer.toString() == QLatin1String("granted");
    } catch (...) {
        co_return false;
    }
}

} // namespace quolm::ui
