#include "async/SharedResult.h"
#include "async/SleepFor.h"
#include "common/Failure.h"
#include "support/TcpRelay.h"
#include "ui/net/ApiBase.h"
#include "ui/net/HttpClient.h"
#include "ui/net/OriginAllowList.h"
#include "ui/net/RealtimeChannel.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>
#include <vector>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

bool isUpgrade(const QHttpServerRequest &request) {
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("Upgrade", Qt::CaseInsensitive) == 0)
            return value.compare("websocket", Qt::CaseInsensitive) == 0;
    }
    return false;
}

QByteArray header(const QHttpServerRequest &request, const QByteArray &wanted) {
    for (const auto &[name, value] : request.headers()) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QByteArray ticketBody(const QString &ticket) {
    return QJsonDocument(QJsonObject{{QStringLiteral("ticket"), ticket}}).toJson(QJsonDocument::Compact);
}

// The core API's realtime side on one loopback port: the ticket route and the
// socket route, as the real server has them.
class RealtimeServer final {
public:
    struct TicketAnswer {
        int status = 200;
        QByteArray body;
    };

    RealtimeServer() {
        m_http.route(QStringLiteral("/api/v1/realtime/ticket"), QHttpServerRequest::Method::Post,
                     [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                         ticketAuthorizations.append(header(request, "Authorization"));
                         if (onTicketRequest)
                             onTicketRequest();
                         const TicketAnswer answer = ticketAnswer(int(ticketAuthorizations.size()));
                         responder.write(answer.body, "application/json",
                                         QHttpServerResponder::StatusCode(answer.status));
                     });
        // An upgrade the route leaves unanswered is handed over as a socket;
        // a refusal answers 403 first, which fails the client's handshake.
        m_http.route(QStringLiteral("/api/v1/realtime"),
                     [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                         if (!isUpgrade(request) || refuseSockets)
                             responder.write(QHttpServerResponder::StatusCode::Forbidden);
                     });
        QObject::connect(&m_http, &QAbstractHttpServer::newWebSocketConnection, &m_http, [this] {
            while (m_http.hasPendingWebSocketConnections()) {
                std::unique_ptr<QWebSocket> socket = m_http.nextPendingWebSocketConnection();
                socketTickets.append(QUrlQuery(socket->requestUrl())
                                         .queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded));
                sockets.push_back(std::move(socket));
            }
        });
    }

    bool listen() {
        m_port = m_http.listen(QHostAddress::LocalHost);
        return m_port != 0;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

    QWebSocket &lastSocket() { return *sockets.back(); }

    // Decides the answer to the n-th ticket request (counting from 1).
    std::function<TicketAnswer(int)> ticketAnswer = [](int n) {
        return TicketAnswer{200, ticketBody(QStringLiteral("ticket-%1").arg(n))};
    };
    // Runs when a ticket request arrives, before it is answered.
    std::function<void()> onTicketRequest;
    bool refuseSockets = false;

    QList<QByteArray> ticketAuthorizations;
    QStringList socketTickets;
    std::vector<std::unique_ptr<QWebSocket>> sockets;

private:
    QHttpServer m_http;
    quint16 m_port = 0;
};

} // namespace

class RealtimeChannelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<RealtimeServer>();
        QVERIFY(m_server->listen());
        makeChannel(m_server->base());
        m_statuses.clear();
        m_events.clear();
        m_delays.clear();
        m_pendingRetry.reset();
        m_pingPeriods.clear();
        m_pendingPing.reset();
        m_tokenCalls = 0;
        m_failingTokenCalls = 0;
        m_duringTokenWait = {};
        m_onEventThrowsFor.clear();
    }

    void cleanup() {
        m_failures.reset();
        m_channel.reset();
        m_http.reset();
        m_relay.reset();
        m_server.reset();
    }

    void socketUrlFollowsTheApiBase_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https") << "https://api.example.com"
                               << "wss://api.example.com/api/v1/realtime?ticket=t-1";
        QTest::newRow("https with port") << "https://api.example.com:8443/"
                                         << "wss://api.example.com:8443/api/v1/realtime?ticket=t-1";
        QTest::newRow("loopback http") << "http://127.0.0.1:8787"
                                       << "ws://127.0.0.1:8787/api/v1/realtime?ticket=t-1";
    }
    void socketUrlFollowsTheApiBase() {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const QUrl url = RealtimeChannel::socketUrl(ApiBase::resolve(base, {}), QStringLiteral("t-1"));
        QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    }

    void connectsWithTokenAndTicket() {
        startChannel();
        QTRY_COMPARE(m_statuses, QStringList({"connecting", "connected"}));
        QCOMPARE(m_server->ticketAuthorizations, QList<QByteArray>{"Bearer token-1"});
        QCOMPARE(m_server->socketTickets, QStringList{"ticket-1"});
    }

    void ticketTravelsIntact() {
        const QString ticket = QStringLiteral("a+b/c=d&e f%g?h#i");
        m_server->ticketAnswer = [ticket](int) {
            return RealtimeServer::TicketAnswer{200, ticketBody(ticket)};
        };
        startChannel();
        QTRY_COMPARE(m_server->socketTickets.size(), 1);
        QCOMPARE(m_server->socketTickets.first(), ticket);
    }

    void consecutiveFailuresWaitLongerUpToTenSeconds() {
        m_server->ticketAnswer = [](int) { return RealtimeServer::TicketAnswer{500, "{}"}; };
        startChannel();
        for (int failure = 1; failure <= 12; ++failure) {
            QTRY_COMPARE(m_delays.size(), failure);
            releaseRetry();
        }
        const QList<qint64> expected{1000, 2000, 3000, 4000,  5000,  6000,
                                     7000, 8000, 9000, 10000, 10000, 10000};
        QCOMPARE(m_delays, expected);
        QTRY_COMPARE(m_server->ticketAuthorizations.size(), 13);
        QVERIFY(m_server->sockets.empty());
    }

    void droppedConnectionRetriesAfterOneSecondWithFreshTicket() {
        // Two failures first: the counter must be reset by the open, not by
        // chance.
        m_server->ticketAnswer = [](int n) {
            if (n <= 2)
                return RealtimeServer::TicketAnswer{503, "{}"};
            return RealtimeServer::TicketAnswer{200, ticketBody(QStringLiteral("ticket-%1").arg(n))};
        };
        startChannel();
        QTRY_COMPARE(m_delays.size(), 1);
        releaseRetry();
        QTRY_COMPARE(m_delays.size(), 2);
        releaseRetry();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));

        m_server->lastSocket().close();
        QTRY_COMPARE(m_delays.size(), 3);
        QCOMPARE(m_delays, (QList<qint64>{1000, 2000, 1000}));
        QCOMPARE(m_statuses.last(), QStringLiteral("disconnected"));

        releaseRetry();
        QTRY_COMPARE(m_server->sockets.size(), size_t(2));
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QCOMPARE(m_tokenCalls, 4);
        QCOMPARE(m_server->ticketAuthorizations.last(), QByteArray("Bearer token-4"));
        QCOMPARE(m_server->socketTickets, (QStringList{"ticket-3", "ticket-4"}));
    }

    void refusedSocketIsRetriedLikeAnyFailure() {
        m_server->refuseSockets = true;
        startChannel();
        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_statuses, (QStringList{"connecting", "disconnected"}));
        releaseRetry();
        // The socket never opened, so the counter keeps growing.
        QTRY_COMPARE(m_delays.size(), 2);
        QCOMPARE(m_delays, (QList<qint64>{1000, 2000}));
        QVERIFY(!m_statuses.contains(QStringLiteral("connected")));
        QCOMPARE(m_server->ticketAuthorizations.size(), 2);
    }

    void failedTicketIsRetried_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unauthorized") << 401 << QByteArray(R"({"error":"AUTH_REQUIRED"})");
        QTest::newRow("server error") << 503 << QByteArray("{}");
        QTest::newRow("no ticket") << 200 << QByteArray("{}");
    }
    void failedTicketIsRetried() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_server->ticketAnswer = [status, body](int n) {
            if (n == 1)
                return RealtimeServer::TicketAnswer{status, body};
            return RealtimeServer::TicketAnswer{200, ticketBody(QStringLiteral("ticket-%1").arg(n))};
        };
        startChannel();
        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_failures->size(), 1);
        QCOMPARE(m_failures->first().first().toString(), QStringLiteral("REALTIME_TICKET_FAILED"));
        QCOMPARE(m_statuses, (QStringList{"connecting", "disconnected"}));
        QVERIFY(m_server->sockets.empty());

        releaseRetry();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QCOMPARE(m_tokenCalls, 2);
        QCOMPARE(m_server->socketTickets, QStringList{"ticket-2"});
    }

    void failedTokenIsRetriedAndAskedAgain() {
        m_failingTokenCalls = 1;
        startChannel();
        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_delays.first(), 1000);
        QCOMPARE(m_failures->first().first().toString(), QStringLiteral("AUTH_CONTEXT_CHANGED"));
        QVERIFY(m_server->ticketAuthorizations.isEmpty());
        QCOMPARE(m_statuses, (QStringList{"connecting", "disconnected"}));

        releaseRetry();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QCOMPARE(m_tokenCalls, 2);
        QCOMPARE(m_server->ticketAuthorizations, QList<QByteArray>{"Bearer token-2"});
    }

    void endingDuringAnAttemptOpensNothing_data() {
        QTest::addColumn<bool>("duringTicket");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<QStringList>("statuses");
        const QStringList stopped{"connecting", "disconnected"};
        QTest::newRow("stop during the token wait") << false << false << stopped;
        QTest::newRow("stop during the ticket request") << true << false << stopped;
        QTest::newRow("destroyed during the token wait") << false << true << QStringList{"connecting"};
        QTest::newRow("destroyed during the ticket request") << true << true << QStringList{"connecting"};
    }
    void endingDuringAnAttemptOpensNothing() {
        QFETCH(bool, duringTicket);
        QFETCH(bool, destroy);
        QFETCH(QStringList, statuses);
        bool ended = false;
        const auto end = [this, destroy, &ended] {
            if (destroy)
                m_channel.reset();
            else
                m_channel->stop();
            ended = true;
        };
        if (duringTicket)
            m_server->onTicketRequest = end;
        else
            m_duringTokenWait = end;
        startChannel();
        QTRY_VERIFY(ended);
        QCOMPARE(m_statuses, statuses);

        // Nothing is awaited any more, so there is no event to wait for: give
        // a late answer the chance to arrive, then look.
        QTest::qWait(200);
        QCOMPARE(m_statuses, statuses);
        QCOMPARE(m_server->ticketAuthorizations.size(), duringTicket ? 1 : 0);
        QVERIFY(m_server->sockets.empty());
        QVERIFY(m_delays.isEmpty());
        QVERIFY(m_failures->isEmpty());
    }

    void stopClosesTheSocketForGood() {
        startChannel();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QWebSocket &serverSide = m_server->lastSocket();
        QSignalSpy closed(&serverSide, &QWebSocket::disconnected);

        m_channel->stop();
        m_channel->stop();
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(m_statuses, (QStringList{"connecting", "connected", "disconnected"}));
        QVERIFY(m_delays.isEmpty());
        QCOMPARE(m_server->sockets.size(), size_t(1));
    }

    void eventsArriveInOrderAndBadOnesAreDropped() {
        m_onEventThrowsFor = QStringLiteral("boom");
        startChannel();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QWebSocket &serverSide = m_server->lastSocket();
        const QStringList messages{
            R"({"type":"realtime.ready","id":"r"})",
            R"(not json)",
            R"(["an","array"])",
            R"({"type":"message.created","id":"e1","serviceOrderId":"o1","channel":"support"})",
            R"({"type":"boom","id":"e2"})",
            R"({"type":"order.updated","id":3,"serviceOrderId":"o2"})",
        };
        for (const QString &message : messages)
            serverSide.sendTextMessage(message);

        QTRY_COMPARE(m_events.size(), 3);
        QStringList ids;
        for (const QJsonObject &event : std::as_const(m_events))
            ids.append(event.value(QStringLiteral("id")).toVariant().toString());
        QCOMPARE(ids, (QStringList{"e1", "e2", "3"}));
        QCOMPARE(m_events.first().value(QStringLiteral("channel")).toString(), QStringLiteral("support"));

        // The socket is still the same open one.
        serverSide.sendTextMessage(QStringLiteral(R"({"type":"assignment.updated","id":"e4"})"));
        QTRY_COMPARE(m_events.size(), 4);
        QCOMPARE(serverSide.state(), QAbstractSocket::ConnectedState);
        QCOMPARE(m_statuses, (QStringList{"connecting", "connected"}));
        QCOMPARE(m_server->sockets.size(), size_t(1));
    }

    void silentTicketServerIsRetriedAfterTheLimit() {
        useRelay();
        HttpClient::Limits limits;
        limits.requestTimeout = 50ms;
        m_http->setLimits(limits);
        // The first answer is lost on the way; the server is fine again later.
        m_server->onTicketRequest = [this] {
            if (m_server->ticketAuthorizations.size() == 1)
                m_relay->stallOpenConnections();
        };
        startChannel();
        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_failures->size(), 1);
        QCOMPARE(m_failures->first().first().toString(), QStringLiteral("REQUEST_TIMEOUT"));
        QCOMPARE(m_statuses, (QStringList{"connecting", "disconnected"}));
        QVERIFY(m_server->sockets.empty());

        releaseRetry();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QCOMPARE(m_server->socketTickets, QStringList{"ticket-2"});
    }

    void peerThatStopsAnsweringPingsIsReconnected() {
        useRelay();
        HttpClient::Limits limits;
        limits.requestTimeout = 100ms;
        m_http->setLimits(limits);
        startChannel();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QTRY_COMPARE(m_pingPeriods.size(), 1);
        // The laptop slept: the connections are still open on both ends, and
        // nothing passes any more.
        m_relay->stallOpenConnections();

        releasePing();
        QTRY_COMPARE(m_pingPeriods.size(), 2);
        releasePing();
        QTRY_COMPARE(m_pingPeriods.size(), 3);
        // Two pings out, none answered yet: still taken for live.
        QCOMPARE(m_statuses.last(), QStringLiteral("connected"));
        QVERIFY(m_delays.isEmpty());

        releasePing();
        QCOMPARE(m_statuses.last(), QStringLiteral("disconnected"));
        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_delays.first(), 1000);
        QCOMPARE(m_pingPeriods, QList<qint64>(3, 30000));

        // The kept-alive connection of the first ticket request died with
        // the socket; the next ticket request goes out over it and ends at
        // its time limit, and the retry after it opens a fresh connection.
        releaseRetry();
        QTRY_COMPARE(m_delays.size(), 2);
        QCOMPARE(m_failures->last().first().toString(), QStringLiteral("REQUEST_TIMEOUT"));
        releaseRetry();
        QTRY_COMPARE(m_server->sockets.size(), size_t(2));
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QCOMPARE(m_statuses, (QStringList{"connecting", "connected", "disconnected", "connecting",
                                          "disconnected", "connecting", "connected"}));
        QCOMPARE(m_server->socketTickets, (QStringList{"ticket-1", "ticket-2"}));
        // The new socket is watched in its turn.
        QTRY_COMPARE(m_pingPeriods.size(), 4);
    }

    void oversizedMessageIsDroppedAndTheChannelReconnects() {
        startChannel();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        QWebSocket &serverSide = m_server->lastSocket();
        serverSide.sendTextMessage(QStringLiteral(R"({"type":"order.updated","id":"e1"})"));
        serverSide.sendTextMessage(QStringLiteral(R"({"type":"order.updated","id":"e2","padding":")") +
                                   QString(1024 * 1024, QLatin1Char('x')) + QStringLiteral(R"("})"));
        serverSide.sendTextMessage(QStringLiteral(R"({"type":"order.updated","id":"e3"})"));

        QTRY_COMPARE(m_delays.size(), 1);
        QCOMPARE(m_statuses.last(), QStringLiteral("disconnected"));
        QCOMPARE(eventIds(), QStringList{"e1"});

        releaseRetry();
        QTRY_VERIFY(m_statuses.endsWith(QStringLiteral("connected")));
        m_server->lastSocket().sendTextMessage(QStringLiteral(R"({"type":"order.updated","id":"e4"})"));
        QTRY_COMPARE(m_events.size(), 2);
        QCOMPARE(eventIds(), (QStringList{"e1", "e4"}));
    }

private:
    void makeChannel(const QString &base) {
        m_failures.reset();
        m_channel.reset();
        m_apiBase = ApiBase::resolve(base, {});
        m_http = std::make_unique<HttpClient>(OriginAllowList(*m_apiBase, QUrl(), {}));
        m_channel = std::make_unique<RealtimeChannel>(*m_http, *m_apiBase);
        m_channel->setRetryWait(
            [this](milliseconds delay, AbortSignal signal) { return holdRetry(delay, std::move(signal)); });
        m_channel->setPingWait(
            [this](milliseconds period, AbortSignal signal) { return holdPing(period, std::move(signal)); });
        m_failures = std::make_unique<QSignalSpy>(m_channel.get(), &RealtimeChannel::attemptFailed);
    }

    // Puts a relay between the channel and the server, so a test can make
    // the connections open at a moment go quiet.
    void useRelay() {
        m_relay = std::make_unique<test::TcpRelay>(m_server->port());
        QVERIFY(m_relay->listen());
        makeChannel(m_relay->baseUrl().toString());
    }

    QStringList eventIds() const {
        QStringList ids;
        for (const QJsonObject &event : m_events)
            ids.append(event.value(QStringLiteral("id")).toVariant().toString());
        return ids;
    }

    void startChannel() {
        RealtimeChannel::Options options;
        options.getToken = [this] { return token(); };
        options.onStatus = [this](const QString &status) { m_statuses.append(status); };
        options.onEvent = [this](const QJsonObject &event) {
            m_events.append(event);
            if (event.value(QStringLiteral("type")).toString() == m_onEventThrowsFor)
                throw Failure(QStringLiteral("CONSUMER_FAILED"));
        };
        m_channel->start(std::move(options));
    }

    QCoro::Task<QString> token() {
        const int call = ++m_tokenCalls;
        // A real provider answers from the event loop, often after a refresh.
        co_await sleepFor(1ms);
        if (m_duringTokenWait)
            m_duringTokenWait();
        if (call <= m_failingTokenCalls)
            throw Failure(QStringLiteral("AUTH_CONTEXT_CHANGED"));
        co_return QStringLiteral("token-%1").arg(call);
    }

    QCoro::Task<> holdRetry(milliseconds delay, AbortSignal signal) {
        m_delays.append(delay.count());
        SharedResult<void> released;
        m_pendingRetry = released;
        co_await released.wait(std::move(signal));
    }

    QCoro::Task<> holdPing(milliseconds period, AbortSignal signal) {
        m_pingPeriods.append(period.count());
        SharedResult<void> ended;
        m_pendingPing = ended;
        co_await ended.wait(std::move(signal));
    }

    void releasePing() {
        QVERIFY(m_pendingPing);
        SharedResult<void> ended = *m_pendingPing;
        m_pendingPing.reset();
        ended.resolve();
    }

    void releaseRetry() {
        QVERIFY(m_pendingRetry);
        SharedResult<void> released = *m_pendingRetry;
        m_pendingRetry.reset();
        released.resolve();
    }

    std::unique_ptr<RealtimeServer> m_server;
    std::unique_ptr<test::TcpRelay> m_relay;
    std::optional<ApiBase> m_apiBase;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<RealtimeChannel> m_channel;
    std::unique_ptr<QSignalSpy> m_failures;

    QStringList m_statuses;
    QList<QJsonObject> m_events;
    QList<qint64> m_delays;
    std::optional<SharedResult<void>> m_pendingRetry;
    QList<qint64> m_pingPeriods;
    std::optional<SharedResult<void>> m_pendingPing;
    int m_tokenCalls = 0;
    int m_failingTokenCalls = 0;
    std::function<void()> m_duringTokenWait;
    QString m_onEventThrowsFor;
};

QTEST_MAIN(RealtimeChannelTest)
#include "tst_realtimechannel.moc"
