#include "common/BoundedReplyReader.h"
#include "support/ScriptedHttpServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace quolm;
using quolm::test::ScriptedHttpServer;

namespace {

constexpr qint64 limit = 16;
const QString transportFailure = QStringLiteral("TRANSPORT");
const QString tooLarge = QStringLiteral("TOO_LARGE");
const QString refused = QStringLiteral("REFUSED");

// Reads a 200 answer's body, takes a 204 as complete without one and refuses
// every other status with it.
class Reader final : public BoundedReplyReader {
public:
    explicit Reader(QNetworkReply *reply)
        : BoundedReplyReader(reply, setup()) {}

private:
    static Setup setup() {
        Setup setup;
        setup.maxBodyBytes = limit;
        setup.transportFailure = transportFailure;
        setup.tooLarge = tooLarge;
        return setup;
    }

    Head checkHead(int status, const QNetworkReply &) override {
        if (status == 204)
            return Head::noBody();
        if (status != 200)
            return Head::refuse(refused, status);
        return Head::readBody();
    }
};

} // namespace

// The size limits and time limits themselves are covered through the two
// readers built on this class (the catalog fetch and the update check); these
// cases are the paths neither of them reaches.
class TestBoundedReplyReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void aReplyThatAlreadyFinishedIsStillChecked_data();
    void aReplyThatAlreadyFinishedIsStillChecked();
    void anAnswerWithoutBodyIsNotHeldToItsDeclaredLength();
    void losingTheNetworkManagerEndsTheRead();

private:
    // Waits for the reader's done signal.
    static bool finishes(Reader &reader);

    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void TestBoundedReplyReader::init() {
    m_server = std::make_unique<ScriptedHttpServer>();
    QVERIFY(m_server->listen());
    m_network = std::make_unique<QNetworkAccessManager>();
}

void TestBoundedReplyReader::cleanup() {
    m_network.reset();
    m_server.reset();
}

bool TestBoundedReplyReader::finishes(Reader &reader) {
    // The signal is queued, so the spy sees it even when the reader is
    // already done.
    QSignalSpy done(&reader, &BoundedReplyReader::done);
    return done.wait(10000) && reader.isDone();
}

void TestBoundedReplyReader::aReplyThatAlreadyFinishedIsStillChecked_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("failureStatus");

    QTest::newRow("exactly at the limit") << 200 << limit << QString() << 0;
    QTest::newRow("one byte past the limit") << 200 << limit + 1 << tooLarge << 0;
    QTest::newRow("refused status") << 500 << qint64(4) << refused << 500;
}

void TestBoundedReplyReader::aReplyThatAlreadyFinishedIsStillChecked() {
    QFETCH(int, status);
    QFETCH(qint64, size);
    QFETCH(QString, failure);
    QFETCH(int, failureStatus);

    const QByteArray body(size, 'x');
    m_server->setHandler([&](const ScriptedHttpServer::Request &) {
        ScriptedHttpServer::Answer answer;
        answer.status = status;
        answer.body = body;
        return answer;
    });
    QNetworkReply *reply = m_network->get(QNetworkRequest(m_server->baseUrl()));
    QSignalSpy replyFinished(reply, &QNetworkReply::finished);
    QVERIFY(replyFinished.wait(10000));
    QVERIFY(reply->isFinished());

    // Nothing the reply does from here on would wake the reader.
    Reader reader(reply);
    QVERIFY(finishes(reader));
    QCOMPARE(reader.failure(), failure);
    QCOMPARE(reader.failureStatus(), failureStatus);
    QCOMPARE(reader.body(), failure.isEmpty() ? body : QByteArray());
}

void TestBoundedReplyReader::anAnswerWithoutBodyIsNotHeldToItsDeclaredLength() {
    // A 204 carries no body whatever length it declares: nothing past the
    // limit can arrive, so the answer is not refused as too large.
    m_server->setHandler([](const ScriptedHttpServer::Request &) {
        ScriptedHttpServer::Answer answer;
        answer.status = 204;
        answer.declaredLength = 1024 * 1024;
        return answer;
    });
    Reader reader(m_network->get(QNetworkRequest(m_server->baseUrl())));
    QVERIFY(finishes(reader));
    QCOMPARE(reader.failure(), QString());
    QCOMPARE(reader.body(), QByteArray());
}

void TestBoundedReplyReader::losingTheNetworkManagerEndsTheRead() {
    // The answer never comes: only the manager going away (and its reply
    // with it) can end the read.
    m_server->setHandler([](const ScriptedHttpServer::Request &) {
        ScriptedHttpServer::Answer answer;
        answer.held = true;
        return answer;
    });
    Reader reader(m_network->get(QNetworkRequest(m_server->baseUrl())));
    QTRY_COMPARE(m_server->requests().size(), 1);
    QVERIFY(!reader.isDone());

    m_network.reset();
    QVERIFY(finishes(reader));
    QCOMPARE(reader.failure(), transportFailure);
    QCOMPARE(reader.failureStatus(), 0);
}

QTEST_MAIN(TestBoundedReplyReader)
#include "tst_boundedreplyreader.moc"
