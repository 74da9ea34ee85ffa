#pragma once

#include <QHttpServer>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

namespace quolm::devserver {

class DemoData;
class FaultPlan;
class RealtimeHub;
class RouteGroup;
class UpdateRelease;
class VoiceService;

// The stand-in services as one HTTP server: it owns the QHttpServer, the
// route groups that make up each service area, and the JSON 404 for
// everything else. It runs in whatever thread creates it, so tests can host
// it in-process next to the client code they exercise.
class DevServer final {
public:
    explicit DevServer(DemoData &data);
    ~DevServer();
    DevServer(const DevServer &) = delete;
    DevServer &operator=(const DevServer &) = delete;

    // Listens on 127.0.0.1 only: the server hands out a demo account and
    // must never be reachable from the network. Port 0 picks a free port.
    // Returns the bound port, or 0 with error (when given) saying why.
    quint16 listen(quint16 port, QString *error = nullptr);

    // 0 until listen() succeeds.
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    // The live channel, for tests that set its clock or ticket lifetime.
    RealtimeHub &realtime() { return *m_realtime; }

    // The simulated voice rooms, their signer and the endpoint claims, for
    // tests that set the clock or shorten the report period.
    VoiceService &voice() { return *m_voice; }

    // The planned faults, for tests that act when a request is being held.
    const FaultPlan &faults() const { return *m_faults; }

    // The release the update service offers; none until one is loaded.
    UpdateRelease &updates() { return *m_updates; }
    // Offers the release in folder (see UpdateRelease). False, with error
    // saying why, when the folder is not a release; the offer is then kept.
    bool setUpdateRelease(const QString &folder, QString *error = nullptr);

private:
    // First in, last out: the groups publish through it, and its sockets
    // are closed only after the HTTP server is gone.
    std::unique_ptr<RealtimeHub> m_realtime;
    std::unique_ptr<VoiceService> m_voice;
    std::unique_ptr<UpdateRelease> m_updates;
    std::unique_ptr<FaultPlan> m_faults;
    // Declared before the QHttpServer so the routes, which call into the
    // groups, are gone before the groups are.
    std::vector<std::unique_ptr<RouteGroup>> m_groups;
    QHttpServer m_http;
    quint16 m_port = 0;
};

} // namespace quolm::devserver
