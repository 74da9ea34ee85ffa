#pragma once

#include "support/ScriptedHttpServer.h"

#include <QHash>
#include <QString>

namespace quolm::test {

// A loopback API server that answers by request path; any path without a
// route gets 404 with an empty JSON object, as the real server does.
class RoutedApiServer final {
public:
    using Answer = ScriptedHttpServer::Answer;
    using Request = ScriptedHttpServer::Request;
    using Handler = ScriptedHttpServer::Handler;

    RoutedApiServer();

    bool listen() { return m_server.listen(); }
    QUrl baseUrl() const { return m_server.baseUrl(); }

    // Replaces any earlier route for the same path.
    void route(const QString &path, Handler handler);
    void clearRoutes() { m_routes.clear(); }

    // See ScriptedHttpServer::releaseHeld().
    int releaseHeld() { return m_server.releaseHeld(); }

    const QList<Request> &requests() const { return m_server.requests(); }
    int requestsTo(const QString &path) const;
    // The latest request to that path, or an empty one if none arrived.
    Request lastRequestTo(const QString &path) const;

private:
    ScriptedHttpServer m_server;
    QHash<QString, Handler> m_routes;
};

} // namespace quolm::test
