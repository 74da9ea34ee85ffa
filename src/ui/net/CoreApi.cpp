#include "ui/net/CoreApi.h"

#include "common/Failure.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/HttpClient.h"
#include "ui/net/OriginAllowList.h"

namespace quolm::ui {
namespace {

Failure contextChanged() {
    return Failure(QStringLiteral("AUTH_CONTEXT_CHANGED"));
}

// Request bodies are JSON texts unless the caller says otherwise.
void markJsonBody(RequestOptions &options) {
    if (options.body && !options.headers.contains("Content-Type"))
        options.headers.set("Content-Type", "application/json");
}

} // namespace

std::unique_ptr<CoreApi> CoreApi::create(const ClientConfig &config, SessionStore &sessionStore) {
    ApiBase apiBase = ApiBase::resolve(config.coreApiBase, config.developmentCoreApiBase);
    // No build writes this key any more; an access token must never sit in a
    // web-style store.
    sessionStore.removeItem(QString::fromLatin1(retiredTokenKey));
    auto http =
        std::make_unique<HttpClient>(OriginAllowList(apiBase, config.voiceOrigin, config.audioKitHosts));
    return std::unique_ptr<CoreApi>(new CoreApi(std::move(apiBase), std::move(http)));
}

CoreApi::CoreApi(ApiBase apiBase, std::unique_ptr<HttpClient> http)
    : m_apiBase(std::move(apiBase))
    , m_http(std::move(http)) {}

// Requests still waiting end here, while the callers' code that resumes can
// still use this object.
CoreApi::~CoreApi() {
    m_http->close();
}

QCoro::Task<HttpResponse> CoreApi::authorizedRequest(QString path, RequestOptions options) {
    const quint64 generation = m_sessionGeneration;

    // The provider is copied so a replacement while this call waits cannot
    // pull the running coroutine's callable away.
    const TokenProvider provider = m_tokenProvider;
    std::optional<QString> token;
    if (provider)
        token = co_await provider();
    if (generation != m_sessionGeneration)
        throw contextChanged();
    if (!token || token->isEmpty()) {
        raiseAuthRequired();
        throw Failure(QStringLiteral("AUTH_REQUIRED"));
    }

    options.headers.set("Authorization", "Bearer " + token->toUtf8());
    markJsonBody(options);

    HttpResponse response = co_await m_http->send(m_apiBase.url(path), std::move(options));
    if (generation != m_sessionGeneration)
        throw contextChanged();
    if (response.status == 401)
        raiseAuthRequired();
    co_return response;
}

QCoro::Task<HttpResponse> CoreApi::plainRequest(QString path, RequestOptions options) {
    markJsonBody(options);
    co_return co_await m_http->send(m_apiBase.url(path), std::move(options));
}

} // namespace quolm::ui
