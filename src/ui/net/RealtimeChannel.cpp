#include "ui/net/RealtimeChannel.h"

#include "async/SleepFor.h"
#include "common/Detached.h"
#include "common/Failure.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRealtime, "quolm.realtime")

namespace quolm::ui {

RealtimeChannel::RealtimeChannel(HttpClient &http, ApiBase apiBase, QObject *parent)
    : QObject(parent)
    , m_http(http)
    , m_apiBase(std::move(apiBase))
    , m_retryWait(&sleepFor)
    , m_pingWait(&sleepFor) {}

RealtimeChannel::~RealtimeChannel() {
    // Work still waiting (a token, a ticket, a retry) sees the stopped mark
    // when it resumes; no status is reported from here.
    m_stopped = true;
    m_connecting = false;
    cancelRetry();
    m_lifetime.abort();
    dropSocket();
}

QUrl RealtimeChannel::socketUrl(const ApiBase &apiBase, const QString &ticket) {
    return QUrl(apiBase.socketOrigin() + QLatin1String(socketPath) + QLatin1String("?ticket=") +
                    HttpClient::encodeComponent(ticket),
                QUrl::StrictMode);
}

std::chrono::milliseconds RealtimeChannel::retryDelay(int attempts) {
    return std::min(maximumRetryDelay, retryStep * std::max(1, attempts));
}

void RealtimeChannel::start(Options options) {
    if (m_started || m_stopped)
        return;
    m_started = true;
    m_options = std::move(options);
    beginAttempt();
}

void RealtimeChannel::stop() {
    if (m_stopped)
        return;
    m_stopped = true;
    m_connecting = false;
    cancelRetry();
    m_lifetime.abort();
    dropSocket();
    report(statusDisconnected);
}

void RealtimeChannel::beginAttempt() {
    // At most one attempt and one socket at a time.
    if (m_stopped || m_connecting || m_socket)
        return;
    m_connecting = true;
    ++m_attempts;
    report(statusConnecting);
    runDetached(runAttempt());
}

QCoro::Task<> RealtimeChannel::runAttempt() {
    const QPointer<RealtimeChannel> self(this);
    // Kept in this frame: a coroutine lambda must outlive its task even when
    // the channel goes away meanwhile.
    const auto getToken = m_options.getToken;
    const AbortSignal lifetime = m_lifetime.signal();
    try {
        if (!getToken)
            throw Failure(QStringLiteral("AUTH_REQUIRED"));
        auto tokenTask = getToken();
        const QString token = co_await std::move(tokenTask);
        if (!self || m_stopped)
            co_return;

        // The ticket is the only request that carries the token; the socket
        // itself is authorized by the single-use ticket.
        RequestOptions request;
        request.method = "POST";
        request.headers.set("Authorization", "Bearer " + token.toUtf8());
        request.signal = lifetime;
        const QUrl ticketUrl = m_apiBase.url(QLatin1String(ticketPath));
        auto sending = m_http.send(ticketUrl, std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (!self || m_stopped)
            co_return;
        if (!response.ok())
            throw Failure(QString::fromLatin1(ticketFailed), response.status);
        const QString ticket = response.json().value(QLatin1String("ticket")).toString();
        // Without a ticket the server could only refuse the socket.
        if (ticket.isEmpty())
            throw Failure(QString::fromLatin1(ticketFailed), response.status);

        adoptSocket(m_http.openWebSocket(socketUrl(m_apiBase, ticket)));
        m_connecting = false;
    } catch (...) {
        const QString code = currentFailureCode();
        if (!self || m_stopped)
            co_return;
        m_connecting = false;
        qCInfo(lcRealtime) << "connection attempt failed:" << code;
        Q_EMIT attemptFailed(code);
        scheduleReconnection();
    }
}

void RealtimeChannel::adoptSocket(WebSocketPtr socket) {
    QWebSocket *const raw = socket.get();
    m_socket = std::move(socket);
    // Every handler first checks that its socket is still the current one: a
    // socket that was dropped may still deliver signals from the event loop.
    connect(raw, &QWebSocket::connected, this, [this, raw] {
        if (raw != m_socket.get() || m_stopped)
            return;
        m_attempts = 0;
        watchPeer(raw);
        report(statusConnected);
    });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString &text) {
        if (raw != m_socket.get() || m_stopped)
            return;
        handleMessage(text);
    });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] {
        if (raw != m_socket.get())
            return;
        m_socket.reset();
        if (!m_stopped)
            scheduleReconnection();
    });
    // Closing makes the socket report disconnected, which reconnects.
    connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, raw](QAbstractSocket::SocketError error) {
                if (raw != m_socket.get())
                    return;
                qCInfo(lcRealtime) << "socket error:" << error;
                raw->close();
            });
}

void RealtimeChannel::watchPeer(QWebSocket *raw) {
    // The watch is the socket's child and goes with it.
    auto *heartbeat = new SocketHeartbeat(*raw, m_pingWait);
    connect(heartbeat, &SocketHeartbeat::peerLost, this, [this, raw] {
        if (raw != m_socket.get() || m_stopped)
            return;
        qCInfo(lcRealtime) << "the server stopped answering pings; reconnecting";
        // Forgotten before it is aborted, so its own disconnect reports
        // nothing; there is no one left to send a close to.
        WebSocketPtr socket = std::move(m_socket);
        socket->abort();
        scheduleReconnection();
    });
}

void RealtimeChannel::handleMessage(const QString &text) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject event = document.object();
    if (event.value(QLatin1String("type")).toString() == QLatin1String(readyType))
        return;
    // A consumer's fault must not cost the connection.
    const auto onEvent = m_options.onEvent;
    if (!onEvent)
        return;
    runGuarded([&] { onEvent(event); },
               [](const QString &code) { qCWarning(lcRealtime) << "event handler failed:" << code; });
}

void RealtimeChannel::scheduleReconnection() {
    if (m_stopped)
        return;
    report(statusDisconnected);
    cancelRetry();
    AbortController retry;
    m_retry = retry;
    runDetached(retryAfter(retryDelay(m_attempts), retry.signal()));
}

QCoro::Task<> RealtimeChannel::retryAfter(std::chrono::milliseconds delay, AbortSignal signal) {
    const QPointer<RealtimeChannel> self(this);
    const RetryWait wait = m_retryWait;
    try {
        auto waiting = wait(delay, signal);
        co_await std::move(waiting);
    } catch (...) {
        // Cancelled: stop, or a newer retry took this one's place.
        if (!self || signal.aborted())
            co_return;
    }
    if (!self || signal.aborted() || m_stopped)
        co_return;
    m_retry.reset();
    beginAttempt();
}

void RealtimeChannel::cancelRetry() {
    if (!m_retry)
        return;
    AbortController retry = *m_retry;
    m_retry.reset();
    retry.abort();
}

void RealtimeChannel::dropSocket() {
    if (!m_socket)
        return;
    // Forgotten before closing, so its own close reports nothing.
    WebSocketPtr socket = std::move(m_socket);
    socket->close();
}

void RealtimeChannel::report(const char *status) {
    const auto onStatus = m_options.onStatus;
    if (!onStatus)
        return;
    const QString text = QString::fromLatin1(status);
    runGuarded([&] { onStatus(text); },
               [](const QString &code) { qCWarning(lcRealtime) << "status handler failed:" << code; });
}

} // namespace quolm::ui
