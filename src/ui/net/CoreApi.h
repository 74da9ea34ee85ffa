#pragma once

#include "ui/net/ApiBase.h"
#include "ui/net/HttpResponse.h"
#include "ui/net/RequestOptions.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quolm::ui {

struct ClientConfig;
class HttpClient;
class SessionStore;

// The UI layer's door to the core API: the validated API base and socket
// origin, authorizedRequest through which every signed-in call passes, the
// session generation and the auth-required signal.
class CoreApi final : public QObject {
    Q_OBJECT
public:
    // The application-wide name of the auth-required signal.
    static constexpr auto authRequiredEvent = "quolm-auth-required";
    // The per-run key under which older builds kept the access token.
    static constexpr auto retiredTokenKey = "quolm_client_token";

    // Answers the current access token, or nothing when there is none.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // Resolves the API base (a failure here stops the UI layer from
    // starting), drops the retired token key from the per-run store and makes
    // the network client the UI layer shares. The caller is the one owner:
    // the object has no QObject parent.
    static std::unique_ptr<CoreApi> create(const ClientConfig &config, SessionStore &sessionStore);
    ~CoreApi() override;

    const ApiBase &apiBase() const { return m_apiBase; }
    QString socketOrigin() const { return m_apiBase.socketOrigin(); }
    // For the calls that go without authorization and for the sockets.
    HttpClient &http() const { return *m_http; }

    void setTokenProvider(TokenProvider provider) { m_tokenProvider = std::move(provider); }

    quint64 sessionGeneration() const { return m_sessionGeneration; }
    // Only the shell's account-context reset calls this: every result begun
    // under the old value is dropped.
    void advanceSessionGeneration() { ++m_sessionGeneration; }

    void raiseAuthRequired() { Q_EMIT authRequired(); }

    // Sends the request to the API base followed by the path (which begins
    // with "/") with the session's bearer token. Answers the response
    // whatever its status; a 401 also raises authRequired. Fails with
    // "AUTH_CONTEXT_CHANGED" when the session generation moved meanwhile,
    // "AUTH_REQUIRED" without a token, the token provider's own failure, or
    // the transport's.
    QCoro::Task<HttpResponse> authorizedRequest(QString path, RequestOptions options = {});

    // Sends the request to the API base followed by the path without any
    // authorization: the sign-in, refresh and other open endpoints.
    QCoro::Task<HttpResponse> plainRequest(QString path, RequestOptions options = {});

Q_SIGNALS:
    // "quolm-auth-required": the session is gone; the shell shows sign-in.
    void authRequired();

private:
    CoreApi(ApiBase apiBase, std::unique_ptr<HttpClient> http);

    ApiBase m_apiBase;
    std::unique_ptr<HttpClient> m_http;
    TokenProvider m_tokenProvider;
    quint64 m_sessionGeneration = 0;
};

} // namespace quolm::ui
