#include "ui/composer/DraftStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace quolm::ui;

// A real client process killed while the customer types: what reached the disk
// before the kill is there for the next start. Real time on purpose: the
// point is the real write ceiling against a real SIGKILL.
class TestDraftCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftOutlivesAKilledProcess();
};

void TestDraftCrash::draftOutlivesAKilledProcess() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString account = QStringLiteral("website:12");
    const QString conversation = QStringLiteral("order:7:team");

    QProcess typist;
    typist.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    typist.start(QStringLiteral(QUOLM_DRAFT_TYPIST), {dir.path(), account, conversation});
    QVERIFY2(typist.waitForStarted(10000), qPrintable(typist.errorString()));
    while (!typist.canReadLine())
        QVERIFY2(typist.waitForReadyRead(10000), "the typist never began");
    QCOMPARE(typist.readLine().trimmed(), QByteArray("typing"));

    QTest::qWait(1500);
    QCOMPARE(typist.state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(typist.processId()), SIGKILL), 0);
    QVERIFY(typist.waitForFinished(10000));
    QCOMPARE(typist.exitStatus(), QProcess::CrashExit);
    QCOMPARE(typist.exitCode(), SIGKILL);

    DraftStore store(dir.path());
    const DraftRecord record = store.read(account, conversation);
    const auto typed = QRegularExpression(QStringLiteral("^typed (\\d+)$")).match(record.text);
    QVERIFY2(typed.hasMatch(), qPrintable(QStringLiteral("read back \"%1\"").arg(record.text)));
    // The record is whole: its revision is the write that typed it.
    QCOMPARE(record.revision, typed.captured(1).toLongLong());
    QVERIFY(record.revision >= 1);
}

QTEST_GUILESS_MAIN(TestDraftCrash)
#include "tst_draftcrash.moc"
