#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "native/updater/UpdateDownloader.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

using namespace quolm;
using namespace quolm::updater;
using quolm::test::ScriptedHttpServer;
using Framing = ScriptedHttpServer::Framing;

Q_DECLARE_METATYPE(quolm::test::ScriptedHttpServer::Framing)

namespace {

QByteArray patternBody(qsizetype size) {
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char((i * 131 + i / 251) & 0xff);
    return body;
}

ScriptedHttpServer::Answer okAnswer(const QByteArray &body, Framing framing = Framing::ContentLength) {
    ScriptedHttpServer::Answer answer;
    answer.body = body;
    answer.framing = framing;
    return answer;
}

// What one download reported.
struct Events {
    int started = 0;
    bool progressBeforeStart = false;
    std::optional<quint64> contentLength;
    quint64 progressSum = 0;
    int progressCount = 0;

    UpdateDownloader::EventCallback recorder(std::function<void(const UpdateDownloadEvent &)> also = {}) {
        return [this, also](const UpdateDownloadEvent &event) {
            if (event.kind == UpdateDownloadEvent::Kind::Started) {
                ++started;
                contentLength = event.contentLength;
            } else {
                progressBeforeStart = progressBeforeStart || started == 0;
                progressSum += event.chunkLength;
                ++progressCount;
            }
            if (also)
                also(event);
        };
    }
};

} // namespace

class UpdateDownloadTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    QUrl url(const QString &path) const { return m_server->baseUrl().resolved(QUrl(path)); }
    QStringList filesLeft() const { return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden); }

    QString failureOf(UpdateDownloader &downloader, const QUrl &from, Events &events) {
        try {
            test::awaitTask(downloader.download(from, m_dir->path(), events.recorder()));
        } catch (const Failure &failure) {
            return failure.code();
        }
        return {};
    }

private Q_SLOTS:
    void init() {
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_server->listen());
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void bodyArrivesWholeWithMatchingEvents_data() {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("lengthAnnounced");
        QTest::newRow("content-length") << Framing::ContentLength << qsizetype(3 * 1024 * 1024 + 17) << true;
        QTest::newRow("chunked") << Framing::Chunked << qsizetype(1024 * 1024 + 5) << false;
        QTest::newRow("close-delimited") << Framing::CloseDelimited << qsizetype(700 * 1024) << false;
        QTest::newRow("empty") << Framing::ContentLength << qsizetype(0) << true;
    }
    void bodyArrivesWholeWithMatchingEvents() {
        QFETCH(Framing, framing);
        QFETCH(qsizetype, size);
        QFETCH(bool, lengthAnnounced);
        const QByteArray body = patternBody(size);
        m_server->setHandler([&](const auto &) { return okAnswer(body, framing); });

        UpdateDownloader downloader;
        Events events;
        const QString path = test::awaitTask(downloader.download(
            url(QStringLiteral("/files/quolm-raruri-0.4.4.tar.gz")), m_dir->path(), events.recorder()));

        // Whole, but unverified: still under a partial name of its own.
        const QString named = QDir(m_dir->path()).filePath(QStringLiteral("quolm-raruri-0.4.4.tar.gz"));
        QVERIFY2(path.startsWith(named + u'.') && path.endsWith(UpdateDownloader::partialSuffix()),
                 qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body);
        QCOMPARE(events.started, 1);
        QVERIFY(!events.progressBeforeStart);
        QCOMPARE(events.progressSum, quint64(size));
        if (lengthAnnounced)
            QCOMPARE(events.contentLength, std::optional<quint64>(quint64(size)));
        else
            QVERIFY(!events.contentLength.has_value());
        // Nothing but the downloaded file is left behind.
        QCOMPARE(filesLeft(), QStringList{QFileInfo(path).fileName()});
        QCOMPARE(m_server->requests().value(0).header("Accept-Encoding").value_or(QByteArray()),
                 QByteArray("identity"));
    }

    void invalidContentLengthCountsAsNone() {
        // Sent raw, beside the real framing: a value that is not plain digits.
        const QByteArray body = patternBody(4096);
        m_server->setHandler([&](const auto &) {
            auto answer = okAnswer(body, Framing::CloseDelimited);
            answer.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("12abc")));
            return answer;
        });
        UpdateDownloader downloader;
        Events events;
        QCOMPARE(failureOf(downloader, url(QStringLiteral("/u.tar.gz")), events), QString());
        QCOMPARE(events.progressSum, quint64(body.size()));
        QCOMPARE(events.started, 1);
        QVERIFY(!events.contentLength.has_value());
    }

    void bodyIsWrittenWhileItArrives() {
        // 20 MiB: the file on disk must grow chunk by chunk while the
        // download runs, never jump from empty to whole.
        const qsizetype size = 20 * 1024 * 1024;
        const QByteArray body = patternBody(size);
        m_server->setHandler([&](const auto &) { return okAnswer(body); });

        UpdateDownloader downloader;
        Events events;
        quint64 largestChunk = 0;
        int partialSightings = 0;
        bool diskBehind = false;
        auto check = [&](const UpdateDownloadEvent &event) {
            if (event.kind != UpdateDownloadEvent::Kind::Progress)
                return;
            largestChunk = std::max(largestChunk, event.chunkLength);
            const QStringList parts =
                QDir(m_dir->path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
            if (parts.size() != 1)
                return;
            const qint64 onDisk = QFileInfo(QDir(m_dir->path()).filePath(parts.first())).size();
            diskBehind = diskBehind || quint64(onDisk) != events.progressSum;
            if (onDisk > 0 && onDisk < size)
                ++partialSightings;
        };
        const QString path = test::awaitTask(
            downloader.download(url(QStringLiteral("/big.tar.gz")), m_dir->path(), events.recorder(check)));

        QCOMPARE(QFileInfo(path).size(), qint64(size));
        QCOMPARE(events.progressSum, quint64(size));
        QVERIFY(!diskBehind);
        QVERIFY2(partialSightings > 10, qPrintable(QString::number(partialSightings)));
        QVERIFY(largestChunk <= 1024 * 1024);
    }

    void failuresLeaveNoFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qint64>("declaredLength");
        QTest::addColumn<QString>("code");
        QTest::newRow("404") << 404 << Framing::ContentLength << qint64(-1)
                             << QStringLiteral("UPDATE_DOWNLOAD_FAILED");
        QTest::newRow("500") << 500 << Framing::ContentLength << qint64(-1)
                             << QStringLiteral("UPDATE_DOWNLOAD_FAILED");
        // A redirect without a target is no file either.
        QTest::newRow("302 without Location")
            << 302 << Framing::ContentLength << qint64(-1) << QStringLiteral("UPDATE_DOWNLOAD_FAILED");
        QTest::newRow("body shorter than announced")
            << 200 << Framing::ContentLength << qint64(900000) << QStringLiteral("UPDATE_DOWNLOAD_FAILED");
    }
    void failuresLeaveNoFile() {
        QFETCH(int, status);
        QFETCH(Framing, framing);
        QFETCH(qint64, declaredLength);
        QFETCH(QString, code);
        const QByteArray body = patternBody(300000);
        m_server->setHandler([&](const auto &) {
            auto answer = okAnswer(body, framing);
            answer.status = status;
            if (declaredLength >= 0)
                answer.declaredLength = declaredLength;
            return answer;
        });
        UpdateDownloader downloader;
        Events events;
        QCOMPARE(failureOf(downloader, url(QStringLiteral("/u.tar.gz")), events), code);
        QVERIFY2(filesLeft().isEmpty(), qPrintable(filesLeft().join(u',')));
    }

    void networkErrorFails() {
        const QUrl closed = url(QStringLiteral("/u.tar.gz"));
        m_server.reset(); // nothing listens on that port any more
        UpdateDownloader downloader;
        Events events;
        QCOMPARE(failureOf(downloader, closed, events), QStringLiteral("UPDATE_DOWNLOAD_FAILED"));
        QCOMPARE(events.started, 0);
        QVERIFY(filesLeft().isEmpty());
    }

    void sizeLimitIsEnforced_data() {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<int>("expectedStarts");
        // An announced length over the limit fails before anything is
        // written; an unannounced body fails once it passes the limit.
        QTest::newRow("announced") << Framing::ContentLength << 0;
        QTest::newRow("chunked") << Framing::Chunked << 1;
        QTest::newRow("close-delimited") << Framing::CloseDelimited << 1;
    }
    void sizeLimitIsEnforced() {
        QFETCH(Framing, framing);
        QFETCH(int, expectedStarts);
        const QByteArray body = patternBody(2 * 1024 * 1024);
        m_server->setHandler([&](const auto &) { return okAnswer(body, framing); });
        UpdateDownloader downloader;
        downloader.setMaxBytes(1024 * 1024);
        Events events;
        QCOMPARE(failureOf(downloader, url(QStringLiteral("/u.tar.gz")), events),
                 QStringLiteral("UPDATE_DOWNLOAD_TOO_LARGE"));
        QCOMPARE(events.started, expectedStarts);
        QVERIFY(events.progressSum <= 1024 * 1024);
        QVERIFY(filesLeft().isEmpty());
    }

    void bodyOfExactlyTheLimitIsAccepted() {
        const QByteArray body = patternBody(256 * 1024);
        m_server->setHandler([&](const auto &) { return okAnswer(body, Framing::Chunked); });
        UpdateDownloader downloader;
        downloader.setMaxBytes(256 * 1024);
        Events events;
        QCOMPARE(failureOf(downloader, url(QStringLiteral("/u.tar.gz")), events), QString());
    }

    void cancelStopsAndRemovesThePartialFile_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("after the first chunk") << QStringLiteral("progress");
        QTest::newRow("after the head, body never comes") << QStringLiteral("started");
        QTest::newRow("before any answer") << QStringLiteral("timer");
    }
    void cancelStopsAndRemovesThePartialFile() {
        QFETCH(QString, when);
        const QByteArray body = patternBody(8 * 1024 * 1024);
        m_server->setHandler([&](const auto &) {
            auto answer = okAnswer(body);
            answer.silentAfterHead = when == QLatin1String("started");
            answer.silent = when == QLatin1String("timer");
            return answer;
        });
        UpdateDownloader downloader;
        Events events;
        bool partSeen = false;
        auto cancelAt = [&](const UpdateDownloadEvent &event) {
            const bool progress = event.kind == UpdateDownloadEvent::Kind::Progress;
            if ((progress && when == QLatin1String("progress")) ||
                (!progress && when == QLatin1String("started"))) {
                partSeen = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size() == 1;
                downloader.cancel();
            }
        };
        if (when == QLatin1String("timer")) {
            QTimer::singleShot(0, [&] {
                partSeen = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size() == 1;
                downloader.cancel();
            });
        }
        QString code;
        try {
            test::awaitTask(downloader.download(url(QStringLiteral("/u.tar.gz")), m_dir->path(),
                                                events.recorder(cancelAt)));
        } catch (const Failure &failure) {
            code = failure.code();
        }
        QCOMPARE(code, QStringLiteral("UPDATE_DOWNLOAD_CANCELLED"));
        QVERIFY(partSeen);
        QVERIFY(events.progressSum < quint64(body.size()));
        QVERIFY2(filesLeft().isEmpty(), qPrintable(filesLeft().join(u',')));
    }

    void failureRaisedByTheCallbackEndsTheDownload() {
        const QByteArray body = patternBody(2 * 1024 * 1024);
        m_server->setHandler([&](const auto &) { return okAnswer(body); });
        UpdateDownloader downloader;
        QString code;
        try {
            test::awaitTask(downloader.download(
                url(QStringLiteral("/u.tar.gz")), m_dir->path(),
                [](const UpdateDownloadEvent &) { throw Failure(QStringLiteral("PANEL_GONE")); }));
        } catch (const Failure &failure) {
            code = failure.code();
        }
        QCOMPARE(code, QStringLiteral("PANEL_GONE"));
        QVERIFY(filesLeft().isEmpty());
    }

    void redirects_data() {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin is followed") << true;
        QTest::newRow("another host is refused") << false;
    }
    void redirects() {
        QFETCH(bool, sameOrigin);
        ScriptedHttpServer other;
        QVERIFY(other.listen());
        const QByteArray body = patternBody(5000);
        other.setHandler([&](const auto &) { return okAnswer(body); });
        const QUrl elsewhere = other.baseUrl().resolved(QUrl(QStringLiteral("/real.tar.gz")));
        m_server->setHandler([&](const ScriptedHttpServer::Request &request) {
            if (request.path() == QLatin1String("/real.tar.gz"))
                return okAnswer(body);
            ScriptedHttpServer::Answer answer;
            answer.status = 302;
            answer.headers.append(
                {"Location", sameOrigin ? QByteArray("/real.tar.gz") : elsewhere.toEncoded()});
            return answer;
        });
        UpdateDownloader downloader;
        Events events;
        const QString code = failureOf(downloader, url(QStringLiteral("/latest.tar.gz")), events);
        if (sameOrigin) {
            QCOMPARE(code, QString());
            QCOMPARE(events.started, 1);
            QCOMPARE(events.progressSum, quint64(body.size()));
            // Named after the address asked for, not the one redirected to.
            QCOMPARE(filesLeft().size(), 1);
            QVERIFY2(filesLeft().constFirst().startsWith(QLatin1String("latest.tar.gz.")),
                     qPrintable(filesLeft().constFirst()));
        } else {
            QCOMPARE(code, QStringLiteral("UPDATE_DOWNLOAD_FAILED"));
            QVERIFY(other.requests().isEmpty());
            QCOMPARE(events.started, 0);
            QVERIFY(filesLeft().isEmpty());
        }
    }

    void endlessSameOriginRedirectsFail() {
        m_server->setHandler([](const auto &) {
            ScriptedHttpServer::Answer answer;
            answer.status = 302;
            answer.headers.append(qMakePair(QByteArray("Location"), QByteArray("/again.tar.gz")));
            return answer;
        });
        UpdateDownloader downloader;
        Events events;
        QCOMPARE(failureOf(downloader, url(QStringLiteral("/u.tar.gz")), events),
                 QStringLiteral("UPDATE_DOWNLOAD_FAILED"));
        QCOMPARE(m_server->requests().size(), UpdateDownloader::maxRedirects + 1);
        QVERIFY(filesLeft().isEmpty());
    }

    void fileNameComesFromTheUrlAndStaysInTheFolder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("/a/quolm-raruri_0.4.4.tar.gz")
                               << QStringLiteral("quolm-raruri_0.4.4.tar.gz");
        QTest::newRow("encoded traversal") << QStringLiteral("/a/..%2F..%2Fevil") << QStringLiteral("evil");
        QTest::newRow("hidden") << QStringLiteral("/a/.bashrc") << QStringLiteral("bashrc");
        QTest::newRow("none") << QStringLiteral("/") << QStringLiteral("update.bin");
    }
    void fileNameComesFromTheUrlAndStaysInTheFolder() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(UpdateDownloader::fileNameFor(m_server->baseUrl().resolved(QUrl(path))), name);
    }
};

QTEST_GUILESS_MAIN(UpdateDownloadTest)
#include "tst_updatedownload.moc"
