#pragma once

#include "async/AbortController.h"
#include "ui/net/ApiBase.h"
#include "ui/net/HttpClient.h"
#include "ui/net/SocketHeartbeat.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quolm::ui {

// The live-update socket of the signed-in customer: fetches a single-use
// ticket with the access token, opens the socket with it, hands every event
// on, reports its status for the connection indicator and reconnects after
// every failure with a growing delay until it is stopped. An open socket is
// pinged; one whose peer stops answering is dropped and reconnected like one
// the server closed.
class RealtimeChannel final : public QObject {
    Q_OBJECT
public:
    static constexpr auto statusConnecting = "connecting";
    static constexpr auto statusConnected = "connected";
    static constexpr auto statusDisconnected = "disconnected";
    static constexpr auto ticketFailed = "REALTIME_TICKET_FAILED";
    static constexpr auto ticketPath = "/api/v1/realtime/ticket";
    static constexpr auto socketPath = "/api/v1/realtime";
    // The server's greeting; it carries nothing a consumer needs.
    static constexpr auto readyType = "realtime.ready";

    static constexpr std::chrono::milliseconds retryStep{1000};
    static constexpr std::chrono::milliseconds maximumRetryDelay{10000};

    struct Options {
        // Answers the access token; a failure fails the attempt, which is
        // then retried like any other.
        std::function<QCoro::Task<QString>()> getToken;
        // "connecting", "connected" or "disconnected".
        std::function<void(const QString &status)> onStatus;
        // Every event object except the server's greeting.
        std::function<void(const QJsonObject &event)> onEvent;
    };

    // Waits before a reconnection; aborting the signal cancels the retry. A
    // test may stand in to see the delay chosen without sitting through it.
    using RetryWait = std::function<QCoro::Task<>(std::chrono::milliseconds, AbortSignal)>;

    RealtimeChannel(HttpClient &http, ApiBase apiBase, QObject *parent = nullptr);
    ~RealtimeChannel() override;

    void setRetryWait(RetryWait wait) { m_retryWait = std::move(wait); }
    // Waits between two pings of the open socket; a test stands in as for
    // the retry wait.
    void setPingWait(SocketHeartbeat::Wait wait) { m_pingWait = std::move(wait); }

    // Begins the first connection attempt at once. A channel starts once; a
    // later call, or one after stop, does nothing.
    void start(Options options);
    // Ends the channel for good and reports "disconnected" once.
    void stop();
    bool stopped() const { return m_stopped; }

    // The socket address for one ticket: the API base's socket origin, the
    // socket path and the percent-encoded ticket.
    static QUrl socketUrl(const ApiBase &apiBase, const QString &ticket);
    // The wait before the next attempt after the given number of attempts
    // since the last successful open.
    static std::chrono::milliseconds retryDelay(int attempts);

Q_SIGNALS:
    // An attempt failed (token, ticket or socket opening) and a reconnection
    // is scheduled; the code is for diagnostics only.
    void attemptFailed(const QString &code);

private:
    void beginAttempt();
    QCoro::Task<> runAttempt();
    void adoptSocket(WebSocketPtr socket);
    void watchPeer(QWebSocket *raw);
    void handleMessage(const QString &text);
    void scheduleReconnection();
    QCoro::Task<> retryAfter(std::chrono::milliseconds delay, AbortSignal signal);
    void cancelRetry();
    void dropSocket();
    void report(const char *status);

    HttpClient &m_http;
    const ApiBase m_apiBase;
    Options m_options;
    RetryWait m_retryWait;
    SocketHeartbeat::Wait m_pingWait;

    bool m_started = false;
    bool m_stopped = false;
    // An attempt runs between its start and the socket's creation.
    bool m_connecting = false;
    WebSocketPtr m_socket;
    std::optional<AbortController> m_retry;
    // Attempts since the last successful open.
    int m_attempts = 0;
    // Aborted on stop: ends a ticket request still in flight.
    AbortController m_lifetime;
};

} // namespace quolm::ui
