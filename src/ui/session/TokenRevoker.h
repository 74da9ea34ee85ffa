#pragma once

#include "async/AbortSignal.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;

// Asks the core API to end a session's tokens on the server.
class TokenRevoker final {
public:
    explicit TokenRevoker(CoreApi &api);

    // True only when the server confirmed; never raises. Either token may be
    // missing.
    QCoro::Task<bool> revoke(std::optional<QString> accessToken, std::optional<QString> refreshToken,
                             AbortSignal signal);

private:
    CoreApi &m_api;
};

} // namespace quolm::ui
