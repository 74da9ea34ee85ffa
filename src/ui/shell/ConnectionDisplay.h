#pragma once

#include <QString>

namespace quolm::ui {

// How the connection shows in the side column, the header chip and the
// banner, from whether the order list is reachable and the live channel's
// status ("connecting", "connected", "disconnected").
struct ConnectionDisplay {
    bool dotOn = false;
    QString sideKey;
    // "on", "syncing" or "offline": the chip's class after "shell-online ".
    QString chipState;
    QString chipKey;
    // "reconnecting" or "offline"; empty when no banner shows.
    QString bannerState;
    QString bannerTitleKey;
    QString bannerHintKey;

    static ConnectionDisplay from(bool ordersReachable, const QString &liveStatus);
};

} // namespace quolm::ui
