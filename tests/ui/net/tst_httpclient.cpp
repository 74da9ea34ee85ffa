#include "async/AbortController.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "support/ScriptedHttpServer.h"
#include "support/TaskOutcome.h"
#include "ui/net/ApiBase.h"
#include "ui/net/HttpClient.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace quolm;
using namespace quolm::ui;
using namespace std::chrono_literals;
using Answer = test::ScriptedHttpServer::Answer;

namespace {

// A request that would otherwise hang on a host that never answers ends, so
// a broken check fails the test instead of stalling it.
RequestOptions bounded() {
    RequestOptions options;
    options.timeout = 5s;
    return options;
}

QString failureOf(QCoro::Task<HttpResponse> task) {
    try {
        test::awaitTask(std::move(task));
    } catch (const Failure &failure) {
        return failure.code();
    }
    return QStringLiteral("no failure");
}

// A loopback listener that must never be reached: it stands for any host
// outside the allow-list.
struct ForeignHost {
    QTcpServer server;
    std::unique_ptr<QSignalSpy> connections;

    ForeignHost() {
        server.listen(QHostAddress::LocalHost, 0);
        connections = std::make_unique<QSignalSpy>(&server, &QTcpServer::newConnection);
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
};

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_server = std::make_unique<test::ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_client.reset(new HttpClient(
            OriginAllowList(ApiBase::resolve(m_server->baseUrl().toString(), {}), QUrl(), {})));
    }

    void answersEveryStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("extraHeader");
        QTest::newRow("ok") << 200 << QByteArray();
        QTest::newRow("not found") << 404 << QByteArray();
        QTest::newRow("conflict") << 409 << QByteArray();
        QTest::newRow("server error") << 500 << QByteArray();
        QTest::newRow("unauthorized with a challenge") << 401 << QByteArray("Bearer realm=\"api\"");
    }
    void answersEveryStatus() {
        QFETCH(int, status);
        QFETCH(QByteArray, extraHeader);
        m_server->setHandler([&](const test::ScriptedHttpServer::Request &) {
            Answer answer{status, {{"X-Request-Id", "r-1"}}, "{\"error\":\"SOME_CODE\"}"};
            if (!extraHeader.isEmpty())
                answer.headers.append({"WWW-Authenticate", extraHeader});
            return answer;
        });
        const HttpResponse response =
            test::awaitTask(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/x"))), {}));
        QCOMPARE(response.status, status);
        QCOMPARE(response.json().value(QStringLiteral("error")).toString(), QStringLiteral("SOME_CODE"));
        QCOMPARE(response.headers.value("x-request-id").value_or(QByteArray()), QByteArray("r-1"));
    }

    void sendsMethodHeadersAndBody() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) { return Answer{204}; });
        RequestOptions options;
        options.method = "PATCH";
        options.headers = {{"Content-Type", "application/json"}, {"X-Trace", "1"}};
        options.body = "{\"displayName\":\"Mika\"}";
        test::awaitTask(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/profile"))), options));
        QCOMPARE(m_server->requests().size(), 1);
        const auto &request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("PATCH"));
        QCOMPARE(request.header("x-trace").value_or(QByteArray()), QByteArray("1"));
        QCOMPARE(request.header("content-length").value_or(QByteArray()),
                 QByteArray::number(options.body->size()));
    }

    void readsBodiesTolerantly_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("object") << QByteArray("{\"error\":\"VOICE_TOKEN_FAILED\"}") << "VOICE_TOKEN_FAILED";
        QTest::newRow("html page") << QByteArray("<html>Bad Gateway</html>") << "";
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("array") << QByteArray("[1,2]") << "";
        QTest::newRow("cut off") << QByteArray("{\"error\":\"VOI") << "";
    }
    void readsBodiesTolerantly() {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const QJsonObject object = HttpResponse::readJsonObject(body);
        QCOMPARE(object.value(QStringLiteral("error")).toString(), error);
        QCOMPARE(object.isEmpty(), error.isEmpty());
    }

    void encodesComponents_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("plain") << "conv-12_a.b~c"
                               << "conv-12_a.b~c";
        QTest::newRow("separators") << "a b/c?d#e&f=g+h"
                                    << "a%20b%2Fc%3Fd%23e%26f%3Dg%2Bh";
        QTest::newRow("percent") << "100%"
                                 << "100%25";
        QTest::newRow("non-ASCII") << QStringLiteral("zh-Hans·ё") << "zh-Hans%C2%B7%D1%91";
    }
    void encodesComponents() {
        QFETCH(QString, value);
        QFETCH(QString, encoded);
        QCOMPARE(HttpClient::encodeComponent(value), encoded);
    }

    void refusesForeignOriginsBeforeConnecting() {
        ForeignHost foreign;
        QCOMPARE(failureOf(m_client->send(foreign.url(QStringLiteral("/steal")), bounded())),
                 QStringLiteral("ORIGIN_NOT_ALLOWED"));
        roundTripToTheServer();
        QCOMPARE(foreign.connections->count(), 0);
    }

    void redirectsStayOnTheRequestsOrigin_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target"); // "foreign", "allow-listed" or a path
        QTest::addColumn<QString>("failure");
        QTest::newRow("302 within the origin") << 302 << "/final" << QString();
        QTest::newRow("307 within the origin") << 307 << "/final" << QString();
        QTest::newRow("302 to a foreign host") << 302 << "foreign"
                                               << "ORIGIN_NOT_ALLOWED";
        // The allow-list admits it for requests of its own, but a redirect
        // would carry this request's token and body there.
        QTest::newRow("302 to another allow-listed origin") << 302 << "allow-listed"
                                                            << "ORIGIN_NOT_ALLOWED";
        QTest::newRow("307 to another allow-listed origin") << 307 << "allow-listed"
                                                            << "ORIGIN_NOT_ALLOWED";
        QTest::newRow("308 to another allow-listed origin") << 308 << "allow-listed"
                                                            << "ORIGIN_NOT_ALLOWED";
    }
    void redirectsStayOnTheRequestsOrigin() {
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(QString, failure);
        ForeignHost foreign;
        // The other origin is one of the audio kit's hosts, so the allow-list
        // admits it; nothing listens for TLS there, but any connection shows.
        const QUrl allowListed(QStringLiteral("https://127.0.0.1:%1/steal").arg(foreign.server.serverPort()));
        const OriginAllowList allowList(ApiBase::resolve(m_server->baseUrl().toString(), {}), QUrl(),
                                        {QStringLiteral("127.0.0.1:%1").arg(foreign.server.serverPort())});
        QVERIFY(allowList.allowsRequest(allowListed));
        HttpClient client(allowList);
        QByteArray location = target.toUtf8();
        if (target == QLatin1String("foreign"))
            location = foreign.url(QStringLiteral("/steal")).toEncoded();
        else if (target == QLatin1String("allow-listed"))
            location = allowListed.toEncoded();
        m_server->setHandler([&](const test::ScriptedHttpServer::Request &request) {
            if (request.path() == QLatin1String("/start"))
                return Answer{status, {{"Location", location}}};
            return Answer{200, {}, "arrived"};
        });
        RequestOptions options = bounded();
        options.method = "POST";
        options.headers.set("Authorization", "Bearer access-1");
        options.body = "{\"password\":\"secret\"}";
        const QUrl start = m_server->baseUrl().resolved(QUrl(QStringLiteral("/start")));
        if (failure.isEmpty()) {
            const HttpResponse followed = test::awaitTask(client.send(start, options));
            QCOMPARE(followed.body, QByteArray("arrived"));
            QCOMPARE(m_server->requests().size(), 2);
            QCOMPARE(m_server->requests().last().path(), QStringLiteral("/final"));
        } else {
            QCOMPARE(failureOf(client.send(start, options)), failure);
            roundTripToTheServer();
        }
        QCOMPARE(foreign.connections->count(), 0);
    }

    void abortEndsTheRequest() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer;
            answer.silent = true;
            return answer;
        });
        AbortController controller;
        RequestOptions options;
        options.signal = controller.signal();
        test::TaskOutcome<HttpResponse> running(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/slow"))), options));
        QTRY_COMPARE(m_server->requests().size(), 1);
        QVERIFY(!running.done());
        controller.abort(QStringLiteral("SIGN_OUT"));
        QVERIFY(running.done());
        QCOMPARE(running.failureCode(), QStringLiteral("SIGN_OUT"));

        // A signal that has already aborted sends nothing.
        QCOMPARE(
            failureOf(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/late"))), options)),
            QStringLiteral("SIGN_OUT"));
        roundTripToTheServer();
        QCOMPARE(m_server->requests().size(), 2);
    }

    // An owner going away must not leave a caller suspended for ever on an
    // answer that can no longer arrive.
    void closingEndsWaitingRequests() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer;
            answer.silent = true;
            return answer;
        });
        test::TaskOutcome<HttpResponse> closed(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/a"))), bounded()));
        QTRY_COMPARE(m_server->requests().size(), 1);
        m_client->close();
        QVERIFY(closed.done());
        QCOMPARE(closed.failureCode(), QStringLiteral("HTTP_CLIENT_CLOSED"));

        // A closed client sends nothing more.
        QCOMPARE(
            failureOf(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/b"))), bounded())),
            QStringLiteral("HTTP_CLIENT_CLOSED"));

        // Destroying a client closes it.
        init();
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer;
            answer.silent = true;
            return answer;
        });
        test::TaskOutcome<HttpResponse> destroyed(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/c"))), bounded()));
        QTRY_COMPARE(m_server->requests().size(), 1);
        m_client.reset();
        QVERIFY(destroyed.done());
        QCOMPARE(destroyed.failureCode(), QStringLiteral("HTTP_CLIENT_CLOSED"));
    }

    void timeLimitEndsTheRequest() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer;
            answer.silent = true;
            return answer;
        });
        RequestOptions options;
        options.timeout = 20ms;
        QCOMPARE(
            failureOf(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/stuck"))), options)),
            QStringLiteral("REQUEST_TIMEOUT"));
    }

    void withoutALimitOfItsOwnTheClientsApplies() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer;
            answer.silent = true;
            return answer;
        });
        HttpClient::Limits limits;
        limits.requestTimeout = 30ms;
        m_client->setLimits(limits);
        QCOMPARE(failureOf(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/stuck"))), {})),
                 QStringLiteral("REQUEST_TIMEOUT"));

        // A caller's own longer limit is kept, not cut to the client's.
        AbortController controller;
        RequestOptions options;
        options.timeout = 60s;
        options.signal = controller.signal();
        test::TaskOutcome<HttpResponse> patient(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/patient"))), options));
        QTRY_COMPARE(m_server->requests().size(), 2);
        QTest::qWait(200);
        QVERIFY(!patient.done());
        controller.abort(QStringLiteral("GIVEN_UP"));
        QCOMPARE(patient.failureCode(), QStringLiteral("GIVEN_UP"));
    }

    void answersPastTheCapFail_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("framing");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("declaredOnly"); // the head declares the size, no body follows
        QTest::addColumn<bool>("unfinished");
        QTest::addColumn<QString>("failure");
        constexpr qint64 cap = 8 * 1024 * 1024;
        constexpr qint64 nine = 9 * 1024 * 1024;
        const int length = int(test::ScriptedHttpServer::Framing::ContentLength);
        const int chunked = int(test::ScriptedHttpServer::Framing::Chunked);
        const int closing = int(test::ScriptedHttpServer::Framing::CloseDelimited);
        const QString tooLarge = QStringLiteral("RESPONSE_TOO_LARGE");
        // Refused from the head alone: the connection stays open and sends
        // nothing more, so waiting for the body would end at the time limit.
        QTest::newRow("declared past the cap") << 200 << length << nine << true << false << tooLarge;
        QTest::newRow("9 MiB with its length") << 200 << length << nine << false << false << tooLarge;
        QTest::newRow("9 MiB chunked") << 200 << chunked << nine << false << false << tooLarge;
        QTest::newRow("9 MiB until the connection closes")
            << 200 << closing << nine << false << false << tooLarge;
        // Never ends: only counting while reading stops it before the limit.
        QTest::newRow("9 MiB and more to come") << 200 << chunked << nine << false << true << tooLarge;
        QTest::newRow("an error page past the cap") << 502 << chunked << nine << false << false << tooLarge;
        QTest::newRow("one byte past the cap") << 200 << chunked << cap + 1 << false << false << tooLarge;
        QTest::newRow("exactly the cap with its length")
            << 200 << length << cap << false << false << QString();
        QTest::newRow("exactly the cap chunked") << 200 << chunked << cap << false << false << QString();
    }
    void answersPastTheCapFail() {
        QFETCH(int, status);
        QFETCH(int, framing);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, declaredOnly);
        QFETCH(bool, unfinished);
        QFETCH(QString, failure);
        const QByteArray body(declaredOnly ? 2 : bodyBytes, 'x');
        m_server->setHandler([&](const test::ScriptedHttpServer::Request &request) {
            if (request.path() != QLatin1String("/big"))
                return Answer{200, {}, "small"};
            Answer answer{status, {}, body, test::ScriptedHttpServer::Framing(framing)};
            if (declaredOnly) {
                answer.declaredLength = bodyBytes;
                answer.silentAfterHead = true;
            }
            answer.unfinished = unfinished;
            return answer;
        });
        const QUrl big = m_server->baseUrl().resolved(QUrl(QStringLiteral("/big")));
        if (failure.isEmpty()) {
            const HttpResponse response = test::awaitTask(m_client->send(big, bounded()));
            QCOMPARE(response.body.size(), bodyBytes);
        } else {
            QCOMPARE(failureOf(m_client->send(big, bounded())), failure);
        }
        // The client goes on as before.
        const HttpResponse next =
            test::awaitTask(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/next"))), {}));
        QCOMPARE(next.body, QByteArray("small"));
    }

    void transportFailuresAreNotResponses() {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const QUrl nobody(QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort()));
        closed.close();
        HttpClient refusedClient(OriginAllowList(ApiBase::resolve(nobody.toString(), {}), QUrl(), {}));
        QCOMPARE(failureOf(refusedClient.send(nobody.resolved(QUrl(QStringLiteral("/health"))), {})),
                 QStringLiteral("NETWORK_ERROR"));

        m_server->setHandler([](const test::ScriptedHttpServer::Request &) {
            Answer answer{200, {}, "{\"orders\":"};
            answer.declaredLength = 4096;
            return answer;
        });
        QCOMPARE(failureOf(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/cut"))), {})),
                 QStringLiteral("NETWORK_ERROR"));
    }

    void webSocketsPassTheAllowList() {
        QWebSocketServer sockets(QStringLiteral("core"), QWebSocketServer::NonSecureMode);
        QVERIFY(sockets.listen(QHostAddress::LocalHost, 0));
        QSignalSpy accepted(&sockets, &QWebSocketServer::newConnection);
        QWebSocketServer foreign(QStringLiteral("foreign"), QWebSocketServer::NonSecureMode);
        QVERIFY(foreign.listen(QHostAddress::LocalHost, 0));
        QSignalSpy foreignAccepted(&foreign, &QWebSocketServer::newConnection);

        HttpClient client(OriginAllowList(
            ApiBase::resolve(QStringLiteral("http://127.0.0.1:%1").arg(sockets.serverPort()), {}), QUrl(),
            {}));
        try {
            client.openWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(foreign.serverPort())));
            QFAIL("a socket to a foreign host must be refused");
        } catch (const Failure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("ORIGIN_NOT_ALLOWED"));
        }

        WebSocketPtr socket = client.openWebSocket(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/realtime?ticket=t-1").arg(sockets.serverPort())));
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        QTRY_COMPARE(connected.count(), 1);
        QCOMPARE(accepted.count(), 1);
        std::unique_ptr<QWebSocket> serverSide(sockets.nextPendingConnection());
        QCOMPARE(serverSide->requestUrl().query(), QStringLiteral("ticket=t-1"));
        QCOMPARE(foreignAccepted.count(), 0);
    }

    void socketHandshakeHasALimit() {
        // Accepts the connection and never answers the upgrade.
        QTcpServer quiet;
        QVERIFY(quiet.listen(QHostAddress::LocalHost, 0));
        QSignalSpy accepted(&quiet, &QTcpServer::newConnection);
        HttpClient client(OriginAllowList(
            ApiBase::resolve(QStringLiteral("http://127.0.0.1:%1").arg(quiet.serverPort()), {}), QUrl(), {}));
        HttpClient::Limits limits;
        limits.socketHandshake = 100ms;
        client.setLimits(limits);
        WebSocketPtr socket = client.openWebSocket(
            QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/realtime").arg(quiet.serverPort())));
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        QTRY_COMPARE(accepted.count(), 1);
        QTRY_COMPARE(disconnected.count(), 1);
        QCOMPARE(connected.count(), 0);
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    }

    void socketMessagesAreCapped_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("exactly the cap") << qint64(1024 * 1024) << true;
        QTest::newRow("one byte past the cap") << qint64(1024 * 1024 + 1) << false;
    }
    void socketMessagesAreCapped() {
        QFETCH(qint64, bytes);
        QFETCH(bool, delivered);
        QWebSocketServer sockets(QStringLiteral("core"), QWebSocketServer::NonSecureMode);
        QVERIFY(sockets.listen(QHostAddress::LocalHost, 0));
        HttpClient client(OriginAllowList(
            ApiBase::resolve(QStringLiteral("http://127.0.0.1:%1").arg(sockets.serverPort()), {}), QUrl(),
            {}));
        WebSocketPtr socket =
            client.openWebSocket(QUrl(QStringLiteral("ws://127.0.0.1:%1/x").arg(sockets.serverPort())));
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        QSignalSpy received(socket.get(), &QWebSocket::textMessageReceived);
        QSignalSpy disconnected(socket.get(), &QWebSocket::disconnected);
        QTRY_COMPARE(connected.count(), 1);
        QTRY_VERIFY(sockets.hasPendingConnections());
        std::unique_ptr<QWebSocket> serverSide(sockets.nextPendingConnection());

        serverSide->sendTextMessage(QString(bytes, QLatin1Char('x')));
        serverSide->sendTextMessage(QStringLiteral("after"));
        if (delivered) {
            QTRY_COMPARE(received.count(), 2);
            QCOMPARE(received.first().first().toString().size(), bytes);
            QCOMPARE(disconnected.count(), 0);
        } else {
            QTRY_COMPARE(disconnected.count(), 1);
            QCOMPARE(received.count(), 0);
        }
    }

    // A large upload shows how far it has come; a request without a body has
    // nothing to show, even with a callback set.
    void reportsUploadProgress_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<qsizetype>("bodySize");
        QTest::newRow("post of 300 KB") << QByteArray("POST") << qsizetype(300 * 1024);
        QTest::newRow("put of one byte") << QByteArray("PUT") << qsizetype(1);
        QTest::newRow("get") << QByteArray("GET") << qsizetype(-1);
    }
    void reportsUploadProgress() {
        QFETCH(QByteArray, method);
        QFETCH(qsizetype, bodySize);
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) { return Answer{204}; });
        QList<QPair<qint64, qint64>> reports;
        RequestOptions options = bounded();
        options.method = method;
        if (bodySize >= 0)
            options.body = QByteArray(bodySize, 'x');
        options.uploadProgress = [&reports](qint64 sent, qint64 total) { reports.append({sent, total}); };
        const HttpResponse response = test::awaitTask(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/upload"))), options));
        QCOMPARE(response.status, 204);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().body.size(), qMax(bodySize, qsizetype(0)));
        if (bodySize < 0) {
            QVERIFY(reports.isEmpty());
            return;
        }
        QVERIFY(!reports.isEmpty());
        qint64 previous = 0;
        for (const auto &[sent, total] : reports) {
            QCOMPARE(total, qint64(bodySize));
            QVERIFY2(sent >= previous, "the bytes sent never go back");
            previous = sent;
        }
        QCOMPARE(reports.last().first, qint64(bodySize));
    }

    // The callback is the caller's: once the request is over it hears
    // nothing more, and one that raises stays at the client's boundary.
    void progressEndsWithTheRequest() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) { return Answer{200, {}, "{}"}; });
        int calls = 0;
        RequestOptions options = bounded();
        options.method = "POST";
        options.body = QByteArray(64 * 1024, 'y');
        options.uploadProgress = [&calls](qint64, qint64) {
            ++calls;
            throw Failure(QStringLiteral("CALLER_BROKE"));
        };
        test::awaitTask(
            m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/upload"))), options));
        QVERIFY(calls > 0);
        const int afterRequest = calls;
        QCoreApplication::processEvents();
        QTest::qWait(20);
        QCOMPARE(calls, afterRequest);
    }

private:
    // Gives any stray connection time to arrive before asserting there was none.
    void roundTripToTheServer() {
        m_server->setHandler([](const test::ScriptedHttpServer::Request &) { return Answer{204}; });
        test::awaitTask(m_client->send(m_server->baseUrl().resolved(QUrl(QStringLiteral("/ping"))), {}));
    }

    std::unique_ptr<test::ScriptedHttpServer> m_server;
    std::unique_ptr<HttpClient> m_client;
};

QTEST_GUILESS_MAIN(HttpClientTest)
#include "tst_httpclient.moc"
