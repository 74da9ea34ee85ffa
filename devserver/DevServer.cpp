/*
 * Assembles the demo services into one HTTP server on the loopback address. The constructor
 * creates the shared services, hands them to the route groups, registers every group on the one
 * QHttpServer, and sets up WebSocket dispatch and the JSON 404. Nothing is reachable until
 * listen() binds a port; from then on baseUrl() gives the address that groups ask for through
 * callbacks.
 */
#include "DevServer.h"

#include "AccountRoutes.h"
#include "AuthRoutes.h"
#include "CatalogRoutes.h"
#include "CompletionRoutes.h"
#include "DemoData.h"
#include "DesktopAuthPage.h"
#include "DevControlRoutes.h"
#include "FaultPlan.h"
#include "GoogleLinkPage.h"
#include "HealthRoutes.h"
#include "LoopbackHostGuard.h"
#include "MessageRoutes.h"
#include "OrderActionRoutes.h"
#include "OrderRoutes.h"
#include "RealtimeHub.h"
#include "RealtimeRoutes.h"
#include "RouteGroup.h"
#include "StoreRoutes.h"
#include "SupportRoutes.h"
#include "UpdateRelease.h"
#include "UpdateRoutes.h"
#include "VoiceRoutes.h"
#include "VoiceService.h"
#include "WebsitePageRoutes.h"
#include "common/Clock.h"

#include <QHostAddress>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QWebSocket>

namespace quolm::devserver {

// The shared services are built first because the route groups below take references to them.
// Several groups also hold callbacks that capture this, so the server must stay at one address.
// The data object is only borrowed and must outlive the server.
DevServer::DevServer(DemoData &data)
    : m_realtime(std::make_unique<RealtimeHub>())
    , m_voice(std::make_unique<VoiceService>(data))
    , m_updates(std::make_unique<UpdateRelease>())
    , m_faults(std::make_unique<FaultPlan>()) {
    m_groups.push_back(std::make_unique<HealthRoutes>(data));
    // The port is still 0 here, so the address is passed as a function to call later, not as a
    // value that would stay empty.
    const LoopbackHostGuard local([this] { return baseUrl(); });
    m_groups.push_back(
        std::make_unique<DevControlRoutes>(data, *m_realtime, *m_updates, *m_faults, *m_voice, local));
    m_groups.push_back(std::make_unique<StoreRoutes>(data, [this] { return baseUrl(); }));
    m_groups.push_back(std::make_unique<CatalogRoutes>(
        data, [this] { return baseUrl(); }, SystemClock::instance()));
    m_groups.push_back(std::make_unique<WebsitePageRoutes>());
    m_groups.push_back(
        std::make_unique<AuthRoutes>(data.auth(), data.authCalls(), [this] { return baseUrl(); }));
    m_groups.push_back(std::make_unique<DesktopAuthPage>(data.auth(), local));
    m_groups.push_back(
        std::make_unique<AccountRoutes>(data.auth(), data.accountSecurity(), [this] { return baseUrl(); }));
    m_groups.push_back(std::make_unique<GoogleLinkPage>(data.auth(), data.accountSecurity(), local));
    m_groups.push_back(std::make_unique<RealtimeRoutes>(data.auth(), *m_realtime));
    m_groups.push_back(std::make_unique<OrderRoutes>(data.auth(), data.orders()));
    m_groups.push_back(std::make_unique<OrderActionRoutes>(data.auth(), data.orders(), data.messages(),
                                                           *m_realtime, [this] { return baseUrl(); }));
    m_groups.push_back(
        std::make_unique<MessageRoutes>(data.auth(), data.orders(), data.messages(), data.translator()));
    m_groups.push_back(
        std::make_unique<CompletionRoutes>(data.auth(), data.orders(), data.completions(), *m_realtime));
    m_groups.push_back(std::make_unique<SupportRoutes>(data.auth(), data.support(), *m_realtime));
    m_groups.push_back(std::make_unique<UpdateRoutes>(*m_updates, [this] { return baseUrl(); }));
    m_groups.push_back(std::make_unique<VoiceRoutes>(data, *m_voice));
    // Every group gets the same fault plan that DevControlRoutes was given, so a fault planned
    // there is in the plan the other groups hold.
    for (const auto &group : m_groups) {
        group->setFaults(m_faults.get());
        group->registerRoutes(m_http);
    }

    // Both sockets share the one port: each goes to the service of its path.
    QObject::connect(&m_http, &QAbstractHttpServer::newWebSocketConnection, m_realtime.get(), [this] {
        // Drains the queue, since more than one upgraded socket may be waiting when the signal
        // arrives.
        while (m_http.hasPendingWebSocketConnections()) {
            std::unique_ptr<QWebSocket> socket = m_http.nextPendingWebSocketConnection();
            // path() leaves out the query string, so parameters on the URL do not affect the
            // match. Any path other than the voice one goes to the realtime hub.
            if (socket && socket->requestUrl().path() == QLatin1String(VoiceRoutes::socketPath))
                m_voice->rooms().accept(std::move(socket));
            else
                m_realtime->accept(std::move(socket));
        }
    });

    // Clients parse every answer as JSON, error answers included, so the
    // default plain-text 404 would surface as a parse failure instead of
    // a clean "not found".
    m_http.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        RouteGroup::error(QStringLiteral("NOT_FOUND"), RouteGroup::StatusCode::NotFound)
            .write(std::move(responder));
    });
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// forward-declares them.
DevServer::~DevServer() = default;

quint16 DevServer::listen(quint16 port, QString *error) {
    // A second call is refused and returns 0, but the first listener keeps running and port()
    // still reports it.
    if (m_port != 0) {
        if (error)
            *error = QStringLiteral("already listening on port %1").arg(m_port);
        return 0;
    }

    // QHttpServer::listen() only answers "0" on failure; listening on our own
    // QTcpServer keeps the reason (most often a port that is already taken).
    auto *tcp = new QTcpServer(&m_http);
    if (!tcp->listen(QHostAddress::LocalHost, port)) {
        if (error) {
            *error =
                tcp->serverError() == QAbstractSocket::AddressInUseError
                    ? QStringLiteral("port %1 on 127.0.0.1 is already in use").arg(port)
                    : QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(tcp->errorString());
        }
        // Without this, each failed attempt would leave a socket behind as a child of m_http.
        // m_port stays 0, so the caller may try again with another port.
        delete tcp;
        return 0;
    }
    m_http.bind(tcp);
    m_port = tcp->serverPort();
    return m_port;
}

bool DevServer::setUpdateRelease(const QString &folder, QString *error) {
    // Loads into the object UpdateRoutes already refers to, so no route has to be registered
    // again.
    return m_updates->load(folder, error);
}

QUrl DevServer::baseUrl() const {
    // An empty URL marks a server that is not listening yet, instead of an address with port 0.
    if (m_port == 0)
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

} // namespace quolm::devserver
