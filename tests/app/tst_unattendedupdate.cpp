#include "app/UnattendedUpdate.h"
#include "harness/AwaitTask.h"
#include "support/FakeUpdater.h"

#include <QTest>

using namespace quolm;
using test::FakeUpdater;

class TestUnattendedUpdate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data() {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("checkFailure");
        QTest::addColumn<QString>("downloadFailure");
        QTest::addColumn<QString>("installFailure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("lastLine");

        const QStringList all{"check", "download:5", "install:5", "restart"};
        QTest::newRow("newest already")
            << false << ""
            << ""
            << "" << 0 << QStringList{"check"} << "update: none, 0.4.3 is the newest";
        QTest::newRow("check fails") << false << "UPDATE_HTTPS_REQUIRED"
                                     << ""
                                     << "" << 1 << QStringList{"check"}
                                     << "update: check failed: UPDATE_HTTPS_REQUIRED (0.4.3 stays in use)";
        QTest::newRow("bad signature")
            << true << ""
            << "UPDATE_SIGNATURE_INVALID"
            << "" << 1 << QStringList{"check", "download:5", "close:5"}
            << "update: download failed: UPDATE_SIGNATURE_INVALID (0.4.3 stays in use)";
        QTest::newRow("not a bundle")
            << true << ""
            << ""
            << "UPDATE_INSTALL_UNSUPPORTED" << 1 << QStringList{"check", "download:5", "install:5", "close:5"}
            << "update: install failed: UPDATE_INSTALL_UNSUPPORTED (0.4.3 stays in use)";
        QTest::newRow("installed") << true << ""
                                   << ""
                                   << "" << 0 << all << "update: installed 0.4.4; restarting";
    }

    void outcomes() {
        QFETCH(bool, offered);
        QFETCH(QString, checkFailure);
        QFETCH(QString, downloadFailure);
        QFETCH(QString, installFailure);
        QFETCH(int, status);
        QFETCH(QStringList, calls);
        QFETCH(QString, lastLine);

        FakeUpdater updater;
        FakeUpdater::CheckAnswer answer;
        if (offered)
            answer.update = FakeUpdater::makeUpdate(5, QStringLiteral("0.4.4"));
        answer.failure = checkFailure;
        updater.checkAnswers = {answer};
        UpdateDownloadEvent started;
        started.contentLength = 30;
        UpdateDownloadEvent chunk;
        chunk.kind = UpdateDownloadEvent::Kind::Progress;
        chunk.chunkLength = 15;
        updater.downloadEvents = {started, chunk, chunk};
        updater.downloadFailure = downloadFailure;
        updater.installFailure = installFailure;

        QStringList lines;
        app::UnattendedUpdate update(updater, QStringLiteral("0.4.3"),
                                     [&lines](const QString &line) { lines.append(line); });
        QCOMPARE(test::awaitTask(update.run()), status);
        QCOMPARE(updater.calls, calls);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), lastLine);
        if (status == 0 && offered)
            QVERIFY(lines.contains(QStringLiteral("update: 0.4.4 downloaded and verified (30 bytes)")));
    }
};

QTEST_GUILESS_MAIN(TestUnattendedUpdate)
#include "tst_unattendedupdate.moc"
