#include "ui/session/TokenAnswer.h"

#include "ui/net/ServerDuration.h"

#include <QJsonValue>

namespace quolm::ui {

std::optional<TokenAnswer> TokenAnswer::read(const QJsonObject &body) {
    const QJsonValue access = body.value(QStringLiteral("accessToken"));
    const QJsonValue refresh = body.value(QStringLiteral("refreshToken"));
    // A lifetime beyond the cap is cut to it, so the expiry always fits the
    // clock's milliseconds.
    const std::optional<double> seconds = ServerDuration::seconds(
        body.value(QStringLiteral("accessExpiresInSeconds")), 0, ServerDuration::maxAccessLifetimeSeconds);
    if (!access.isString() || access.toString().isEmpty() || !refresh.isString() ||
        refresh.toString().isEmpty() || !seconds || *seconds <= 0)
        return std::nullopt;
    return TokenAnswer{access.toString(), refresh.toString(), *seconds,
                       body.value(QStringLiteral("user")).toObject()};
}

} // namespace quolm::ui
