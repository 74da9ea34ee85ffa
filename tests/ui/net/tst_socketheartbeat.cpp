#include "async/SharedResult.h"
#include "support/TcpRelay.h"
#include "ui/net/SocketHeartbeat.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <optional>

using namespace quolm;
using namespace quolm::ui;
using std::chrono::milliseconds;

class SocketHeartbeatTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server =
            std::make_unique<QWebSocketServer>(QStringLiteral("peer"), QWebSocketServer::NonSecureMode);
        QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
        m_relay = std::make_unique<test::TcpRelay>(m_server->serverPort());
        QVERIFY(m_relay->listen());
        m_periods.clear();
        m_signals.clear();
        m_pending.reset();

        // Through the relay, so a test can make the peer vanish.
        m_socket = std::make_unique<QWebSocket>();
        QSignalSpy connected(m_socket.get(), &QWebSocket::connected);
        m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(m_relay->baseUrl().port())));
        QTRY_COMPARE(connected.count(), 1);
        QTRY_VERIFY(m_server->hasPendingConnections());
        m_peer.reset(m_server->nextPendingConnection());
    }

    void cleanup() {
        m_socket.reset();
        m_peer.reset();
        m_relay.reset();
        m_server.reset();
    }

    void answeredPingsKeepThePeer() {
        auto *heartbeat = watch();
        QSignalSpy lost(heartbeat, &SocketHeartbeat::peerLost);
        QSignalSpy pongs(m_socket.get(), &QWebSocket::pong);
        for (int period = 1; period <= 5; ++period) {
            QTRY_COMPARE(m_periods.size(), period);
            endPeriod();
            QTRY_COMPARE(pongs.count(), period);
        }
        QTRY_COMPARE(m_periods.size(), 6);
        QCOMPARE(m_periods, QList<qint64>(6, 30000));
        QCOMPARE(lost.count(), 0);
    }

    void silentPeerIsLostAfterTwoMissedAnswers() {
        auto *heartbeat = watch();
        QSignalSpy lost(heartbeat, &SocketHeartbeat::peerLost);
        m_relay->stallOpenConnections();

        // The first ping goes unanswered, then the second.
        for (int period = 1; period <= 2; ++period) {
            QTRY_COMPARE(m_periods.size(), period);
            endPeriod();
        }
        QTRY_COMPARE(m_periods.size(), 3);
        QCOMPARE(lost.count(), 0);
        endPeriod();
        QCOMPARE(lost.count(), 1);
        // Reported once; the watch waits no more.
        QCOMPARE(m_periods.size(), 3);
        // The socket itself is still open as far as it knows: ending it is
        // the owner's call.
        QCOMPARE(m_socket->state(), QAbstractSocket::ConnectedState);
    }

    void endsWithItsSocket() {
        watch();
        QTRY_COMPARE(m_periods.size(), 1);
        QVERIFY(!m_signals.last().aborted());
        m_socket.reset();
        QVERIFY(m_signals.last().aborted());
    }

private:
    SocketHeartbeat *watch() {
        return new SocketHeartbeat(*m_socket, [this](milliseconds period, AbortSignal signal) {
            return holdPeriod(period, std::move(signal));
        });
    }

    QCoro::Task<> holdPeriod(milliseconds period, AbortSignal signal) {
        m_periods.append(period.count());
        m_signals.append(signal);
        SharedResult<void> ended;
        m_pending = ended;
        co_await ended.wait(std::move(signal));
    }

    void endPeriod() {
        QVERIFY(m_pending);
        SharedResult<void> ended = *m_pending;
        m_pending.reset();
        ended.resolve();
    }

    std::unique_ptr<QWebSocketServer> m_server;
    std::unique_ptr<test::TcpRelay> m_relay;
    std::unique_ptr<QWebSocket> m_socket;
    std::unique_ptr<QWebSocket> m_peer;
    QList<qint64> m_periods;
    QList<AbortSignal> m_signals;
    std::optional<SharedResult<void>> m_pending;
};

QTEST_GUILESS_MAIN(SocketHeartbeatTest)
#include "tst_socketheartbeat.moc"
