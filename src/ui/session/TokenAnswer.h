#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm::ui {

// The tokens a sign-in or a refresh answered. A body without both tokens, or
// whose access lifetime is not a positive number, is no answer at all.
struct TokenAnswer {
    QString accessToken;
    QString refreshToken;
    double accessExpiresInSeconds = 0;
    QJsonObject user;

    static std::optional<TokenAnswer> read(const QJsonObject &body);
};

} // namespace quolm::ui
