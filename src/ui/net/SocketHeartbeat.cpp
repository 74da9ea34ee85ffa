#include "ui/net/SocketHeartbeat.h"

#include "common/Detached.h"

#include <QWebSocket>

namespace quolm::ui {

SocketHeartbeat::SocketHeartbeat(QWebSocket &socket, Wait wait, std::chrono::milliseconds period,
                                 int missedAnswers)
    : QObject(&socket)
    , m_socket(socket)
    , m_wait(std::move(wait))
    , m_period(period)
    , m_missedAnswers(missedAnswers) {
    // Qt answers a peer's pings by itself; this side's pings are answered
    // with a pong, and any pong proves the peer is still there.
    connect(&socket, &QWebSocket::pong, this, [this] { m_unanswered = 0; });
    runDetached(run(m_stop.signal()));
}

SocketHeartbeat::~SocketHeartbeat() {
    m_stop.abort();
}

QCoro::Task<> SocketHeartbeat::run(AbortSignal stopped) {
    // Kept in the frame: the watch may be destroyed while the wait runs.
    const Wait wait = m_wait;
    const std::chrono::milliseconds period = m_period;
    for (;;) {
        try {
            auto waiting = wait(period, stopped);
            co_await std::move(waiting);
        } catch (...) {
            // Stopped: the watch is being destroyed, so nothing of it is
            // touched any more.
            co_return;
        }
        if (stopped.aborted())
            co_return;
        if (m_unanswered >= m_missedAnswers) {
            Q_EMIT peerLost();
            co_return;
        }
        ++m_unanswered;
        m_socket.ping();
    }
}

} // namespace quolm::ui
