#pragma once

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QHttpServer;
QT_END_NAMESPACE

namespace quolm::devserver {

class FaultPlan;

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

    // The failures a test asked for; every guarded handler consults them
    // before it runs. Set before registerRoutes.
    void setFaults(FaultPlan *faults) { m_faults = faults; }

    static QHttpServerResponse json(const QJsonObject &body, StatusCode status = StatusCode::Ok);

    // {"error": code} plus a "message" for whoever is reading the answer by hand.
    static QHttpServerResponse error(const QString &code, StatusCode status, const QString &message = {});

    // 400 INVALID_REQUEST saying why.
    static QHttpServerResponse invalidRequest(const QString &why);
    // The answer to a body that is not a JSON object.
    static QHttpServerResponse bodyNotObject();
    // 404 ORDER_NOT_FOUND: the order is unknown or belongs to another account,
    // which the caller must not be able to tell apart.
    static QHttpServerResponse orderNotFound();
    // 400 INVALID_CHANNEL for a chat channel other than "team" or "support".
    static QHttpServerResponse invalidChannel();

    // The request body as a JSON object; nullopt when it is anything else.
    static std::optional<QJsonObject> jsonObjectBody(const QHttpServerRequest &request);

    // Segment index (0 = the first after the leading "/") of the request's
    // path, percent-decoded once. (The router matches the decoded path, so an
    // id holding "/" does not reach a route at all.)
    static QString pathSegment(const QHttpServerRequest &request, int index);

protected:
    // Registers a guarded handler for a path holding one "<arg>" segment. The
    // handler reads the segment from the encoded path (pathSegment) instead of
    // the router's decoded capture, which goes unused.
    void routeWithArg(QHttpServer &server, const QString &path, QHttpServerRequest::Method method,
                      Handler handler) const;

    // Registers the WebSocket door at path. QHttpServer hands an upgrade
    // request on as a socket (through newWebSocketConnection, which DevServer
    // connects before listening) only when a route for its path exists and
    // wrote nothing; any other request there gets 400 WEBSOCKET_REQUIRED
    // with the hint.
    static void routeWebSocket(QHttpServer &server, const QString &path, const QString &hint);

    // Wraps a handler so nothing it throws reaches the Qt event loop: a fault
    // turns into a 500 answer the client under test can see and report. A
    // failure planned through /dev/faults answers in its place.
    auto guarded(Handler handler) const {
        return [faults = m_faults, handler = std::move(handler)](const QHttpServerRequest &request) {
            return invokeGuarded(faults, handler, request);
        };
    }

private:
    static QHttpServerResponse invokeGuarded(FaultPlan *faults, const Handler &handler,
                                             const QHttpServerRequest &request);

    FaultPlan *m_faults = nullptr;
};

} // namespace quolm::devserver
