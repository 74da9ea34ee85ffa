// Whether a run of the client may leave a core dump: never, unless the
// development switch asks for it. The kernel's own word decides.

#include "platform/CoreDumpPolicy.h"
#include "platform/CoreDumps.h"

#include <QTest>

#include <sys/prctl.h>

using namespace quolm::platform;

class TestCoreDumpPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every row starts as a freshly started process does: dumpable.
    void init() { QCOMPARE(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0); }
    void cleanup() {
        qunsetenv(CoreDumpPolicy::developmentSwitch);
        prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    }

    void dumpsOffUnlessTheSwitchAsks_data() {
        QTest::addColumn<QByteArray>("value"); // "-" leaves the switch unset
        QTest::addColumn<int>("dumpable");
        QTest::newRow("switch unset") << QByteArray("-") << 0;
        QTest::newRow("switch empty") << QByteArray("") << 0;
        QTest::newRow("switch 0") << QByteArray("0") << 0;
        QTest::newRow("switch yes") << QByteArray("yes") << 0;
        QTest::newRow("switch 1 with a space") << QByteArray("1 ") << 0;
        QTest::newRow("switch 1") << QByteArray("1") << 1;
    }
    void dumpsOffUnlessTheSwitchAsks() {
        QFETCH(QByteArray, value);
        QFETCH(int, dumpable);
        if (value != "-")
            qputenv(CoreDumpPolicy::developmentSwitch, value);
        QVERIFY(!coreDumpsDisabled());

        QVERIFY(CoreDumpPolicy::applyAtStart());
        QCOMPARE(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), dumpable);
        QCOMPARE(coreDumpsDisabled(), dumpable == 0);
    }
};

QTEST_GUILESS_MAIN(TestCoreDumpPolicy)
#include "tst_coredumppolicy.moc"
