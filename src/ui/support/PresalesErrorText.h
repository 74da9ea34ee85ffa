#pragma once

#include <QString>

#include <optional>

namespace quolm::ui {

// Which of the pre-sales chat's three error texts a failed request shows.
// The server's code and the HTTP status both count: a refusal of an unknown
// conversation reads "CONVERSATION_NOT_FOUND" with 404, a gateway without the
// support routes answers a bare 404.
class PresalesErrorText final {
public:
    static inline const QString unavailable = QStringLiteral("presales.unavailable");
    static inline const QString sessionExpired = QStringLiteral("presales.sessionExpired");
    static inline const QString requestFailed = QStringLiteral("presales.requestFailed");

    static QString keyFor(const QString &code, std::optional<int> httpStatus);
    // Only inside a catch block: the key of what is being handled.
    static QString keyForCurrentException();
};

} // namespace quolm::ui
