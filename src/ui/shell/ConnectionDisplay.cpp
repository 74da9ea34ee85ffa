#include "ui/shell/ConnectionDisplay.h"

namespace quolm::ui {

ConnectionDisplay ConnectionDisplay::from(bool ordersReachable, const QString &liveStatus) {
    if (!ordersReachable) {
        return {false,
                QStringLiteral("connection.offline"),
                QStringLiteral("offline"),
                QStringLiteral("connection.offline"),
                QStringLiteral("offline"),
                QStringLiteral("connection.offline"),
                QStringLiteral("connection.offlineHint")};
    }
    if (liveStatus == QLatin1String("connected")) {
        return {true,
                QStringLiteral("connection.live"),
                QStringLiteral("on"),
                QStringLiteral("header.live"),
                {},
                {},
                {}};
    }
    return {true,
            QStringLiteral("connection.syncing"),
            QStringLiteral("syncing"),
            QStringLiteral("header.syncing"),
            QStringLiteral("reconnecting"),
            QStringLiteral("connection.syncing"),
            QStringLiteral("connection.syncingHint")};
}

} // namespace quolm::ui
