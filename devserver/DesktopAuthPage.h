#pragma once

#include "LoopbackHostGuard.h"
#include "RouteGroup.h"

namespace quolm::devserver {

class AuthState;

// The website's /desktop-auth/ page, where a person approves a desktop
// client's device authorization in the browser: it shows the code and a
// sign-in form; posting it with the website account's email and password
// approves the code for that account.
class DesktopAuthPage final : public RouteGroup {
public:
    // The page and its form answer only requests the guard lets through.
    DesktopAuthPage(AuthState &auth, LoopbackHostGuard local);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse show(const QHttpServerRequest &request);
    QHttpServerResponse approve(const QHttpServerRequest &request);
    static QHttpServerResponse html(const QString &title, const QString &content, StatusCode status);
    static QString form(const QString &userCode, const QString &email, const QString &problem);

    AuthState &m_auth;
    LoopbackHostGuard m_local;
};

} // namespace quolm::devserver
