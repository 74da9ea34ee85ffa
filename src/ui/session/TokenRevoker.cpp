#include "ui/session/TokenRevoker.h"

#include "ui/net/CoreApi.h"

#include <QJsonObject>

namespace quolm::ui {

TokenRevoker::TokenRevoker(CoreApi &api)
    : m_api(api) {}

QCoro::Task<bool> TokenRevoker::revoke(std::optional<QString> accessToken,
                                       std::optional<QString> refreshToken, AbortSignal signal) {
    QJsonObject body;
    if (refreshToken && !refreshToken->isEmpty())
        body.insert(QStringLiteral("refreshToken"), *refreshToken);
    RequestOptions options = RequestOptions::postJson(body, std::move(signal));
    if (accessToken && !accessToken->isEmpty())
        options.headers.set("Authorization", "Bearer " + accessToken->toUtf8());
    bool revoked = false;
    try {
        // A named task before awaiting it: GCC 12 destroys by-value argument
        // temporaries of an awaited call twice once the caller suspends.
        auto sent = m_api.plainRequest(QStringLiteral("/api/v1/auth/logout"), std::move(options));
        const HttpResponse response = co_await std::move(sent);
        revoked = response.ok() && response.json().value(QStringLiteral("revoked")).toBool(false);
    } catch (...) {
        revoked = false;
    }
    co_return revoked;
}

} // namespace quolm::ui
