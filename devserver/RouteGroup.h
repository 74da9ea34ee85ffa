#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServer;
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

// One area of the stand-in services (health, the /dev/ controls, and later
// accounts, orders, realtime, captions, updates). DevServer keeps one object
// per area and lets each register its own routes, so a new area is a new
// class instead of more code in the server. The static helpers keep every
// area answering in the same JSON shapes.
class RouteGroup {
public:
    using StatusCode = QHttpServerResponse::StatusCode;
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest &)>;

    virtual ~RouteGroup();
    virtual void registerRoutes(QHttpServer &server) = 0;

    static QHttpServerResponse json(const QJsonObject &body, StatusCode status = StatusCode::Ok);

    // {"error": code} plus a "message" for whoever is reading the answer by hand.
    static QHttpServerResponse error(const QString &code, StatusCode status, const QString &message = {});

    // The request body as a JSON object; nullopt when it is anything else.
    static std::optional<QJsonObject> jsonObjectBody(const QHttpServerRequest &request);

protected:
    // Wraps a handler so nothing it throws reaches the Qt event loop: a fault
    // turns into a 500 answer the client under test can see and report.
    static auto guarded(Handler handler) {
        return [handler = std::move(handler)](const QHttpServerRequest &request) {
            return invokeGuarded(handler, request);
        };
    }

private:
    static QHttpServerResponse invokeGuarded(const Handler &handler, const QHttpServerRequest &request);
};

} // namespace quolm::devserver
