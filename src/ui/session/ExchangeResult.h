#pragma once

#include <QJsonObject>
#include <QString>

namespace quolm::ui {

// One device-token exchange: "authorization_pending", or "approved" with the
// signed-in user (whose tokens are already installed by then).
struct ExchangeResult {
    static constexpr auto pending = "authorization_pending";
    static constexpr auto approved = "approved";

    QString status;
    QJsonObject user;

    bool isApproved() const { return status == QLatin1String(approved); }
};

} // namespace quolm::ui
