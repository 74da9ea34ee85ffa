#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;
class RealtimeHub;
class SupportDesk;
struct AuthAccount;

// The customer's side of support under /api/v1/support: the pre-sales
// conversation (list, create, messages after a sequence, send, read), the
// files sent into it (upload, download) and the progress of the customer's
// cases. Everything is the token's account's; another account's
// conversation or file is as unknown as a made-up id.
class SupportRoutes final : public RouteGroup {
public:
    static constexpr qsizetype maxMessageLength = 4000;
    static constexpr qsizetype maxAttachments = 5;

    SupportRoutes(const AuthState &auth, SupportDesk &desk, RealtimeHub &realtime);

    void registerRoutes(QHttpServer &server) override;

    static QHttpServerResponse conversationNotFound();
    // What the account's sockets hear when a message is stored.
    static QJsonObject messageEvent(const QString &conversationId, const QJsonObject &message);

private:
    QHttpServerResponse list(const QHttpServerRequest &request);
    QHttpServerResponse create(const QHttpServerRequest &request);
    QHttpServerResponse messages(const QHttpServerRequest &request);
    QHttpServerResponse send(const QHttpServerRequest &request);
    QHttpServerResponse sendAs(const AuthAccount &account, const QHttpServerRequest &request);
    QHttpServerResponse read(const QHttpServerRequest &request);
    QHttpServerResponse upload(const QHttpServerRequest &request);
    QHttpServerResponse download(const QHttpServerRequest &request);
    QHttpServerResponse progress(const QHttpServerRequest &request);

    const AuthState &m_auth;
    SupportDesk &m_desk;
    RealtimeHub &m_realtime;
};

} // namespace quolm::devserver
