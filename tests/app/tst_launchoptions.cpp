#include "app/LaunchOptions.h"

#include <QTest>

using quolm::app::LaunchOptions;

// The command line: the diagnostic voice join takes its order id after "=",
// and a line that cannot mean what it says is refused instead of starting a
// client that quietly does something else.
class TestLaunchOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voiceJoin_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("orderId");
        QTest::addColumn<bool>("pushToTalk");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing asked") << QStringList{"quolm-raruri"} << "" << false << false;
        QTest::newRow("an order") << QStringList{"quolm-raruri", "--join-order-voice=so_20418"} << "so_20418"
                                  << false << false;
        // Everything after the first "=" is the id.
        QTest::newRow("an id with = and /")
            << QStringList{"quolm-raruri", "--join-order-voice=a=b/c"} << "a=b/c" << false << false;
        QTest::newRow("with push-to-talk, either order")
            << QStringList{"quolm-raruri", "--push-to-talk", "--report-signed-in-paint",
                           "--join-order-voice=so_20418"}
            << "so_20418" << true << false;
        QTest::newRow("an empty id") << QStringList{"quolm-raruri", "--join-order-voice="} << "" << false
                                     << true;
        QTest::newRow("no id at all")
            << QStringList{"quolm-raruri", "--join-order-voice"} << "" << false << true;
        // The next argument is not taken for the id.
        QTest::newRow("the id as the next argument")
            << QStringList{"quolm-raruri", "--join-order-voice", "so_20418"} << "" << false << true;
        QTest::newRow("an empty id after a good one")
            << QStringList{"quolm-raruri", "--join-order-voice=so_20418", "--join-order-voice="} << ""
            << false << true;
        QTest::newRow("push-to-talk without a join")
            << QStringList{"quolm-raruri", "--push-to-talk"} << "" << true << true;
        // The desktop may pass arguments of its own.
        QTest::newRow("an unknown argument")
            << QStringList{"quolm-raruri", "--join-order-voices=x", "-psn_0"} << "" << false << false;
    }

    void voiceJoin() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, orderId);
        QFETCH(bool, pushToTalk);
        QFETCH(bool, refused);
        const LaunchOptions options = LaunchOptions::parse(arguments);
        QCOMPARE(options.joinOrderVoice, orderId);
        QCOMPARE(options.pushToTalk, pushToTalk);
        QCOMPARE(!options.usageError.isEmpty(), refused);
        if (refused)
            QVERIFY2(options.usageError.contains(QLatin1String("--join-order-voice=")),
                     qPrintable(options.usageError));
    }

    // A refused line leaves the rest as parsed: only the exit status changes.
    void otherOptionsAreReadBesideARefusal() {
        const LaunchOptions options = LaunchOptions::parse(
            {"quolm-raruri", "--no-host", "--join-order-voice=", "--update-report", "/tmp/report"});
        QVERIFY(!options.usageError.isEmpty());
        QVERIFY(options.noHost);
        QCOMPARE(options.updateReport, QStringLiteral("/tmp/report"));
    }
};

QTEST_APPLESS_MAIN(TestLaunchOptions)
#include "tst_launchoptions.moc"
