#pragma once

#include "async/AbortController.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace quolm::ui {

// Keeps watch over one open socket: a ping every period, and the peer counted
// as lost once pings have gone unanswered for that many periods in a row. A
// connection whose other end vanished (a laptop that slept, a network that
// changed) sends no close and can look open for many minutes; this is how
// its owner learns of it. The watch is a child of the socket and ends with it.
class SocketHeartbeat final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultPeriod{30000};
    static constexpr int defaultMissedAnswers = 2;

    // Waits one period; aborting the signal ends the wait. A test stands in
    // to drive the periods without sitting through them.
    using Wait = std::function<QCoro::Task<>(std::chrono::milliseconds, AbortSignal)>;

    // Begins with the first period at once; the socket is open.
    SocketHeartbeat(QWebSocket &socket, Wait wait, std::chrono::milliseconds period = defaultPeriod,
                    int missedAnswers = defaultMissedAnswers);
    ~SocketHeartbeat() override;

Q_SIGNALS:
    // Reported once; no ping is sent after it.
    void peerLost();

private:
    QCoro::Task<> run(AbortSignal stopped);

    QWebSocket &m_socket;
    const Wait m_wait;
    const std::chrono::milliseconds m_period;
    const int m_missedAnswers;
    // Pings sent since the last answer.
    int m_unanswered = 0;
    AbortController m_stop;
};

} // namespace quolm::ui
