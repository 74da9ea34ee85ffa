// The pre-sales request ids: always 32 lower-case hexadecimal digits, each
// random number in its own 8 digits, and never the same twice.

#include "ui/support/PresalesRequestIds.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quolm::ui;

class PresalesRequestIdsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersKeepTheirLeadingZeros_data() {
        QTest::addColumn<quint32>("a");
        QTest::addColumn<quint32>("b");
        QTest::addColumn<quint32>("c");
        QTest::addColumn<quint32>("d");
        QTest::addColumn<QString>("id");
        QTest::newRow("zeros") << 0u << 0u << 0u << 0u << QString(32, QLatin1Char('0'));
        // Each number is padded on its own: 1, ab, fff and 10 would otherwise join to 8 digits
        // instead of 32, and different groups of numbers could give the same id.
        QTest::newRow("small numbers")
            << 1u << 0xabu << 0xfffu << 0x10u << "00000001000000ab00000fff00000010";
        // 0x80000000 has its top bit set and would come out negative if it were handled as signed.
        // 0x0badf00d needs a leading zero even though it is large.
        QTest::newRow("largest") << 0xffffffffu << 0x80000000u << 0xdeadbeefu << 0x0badf00du
                                 << "ffffffff80000000deadbeef0badf00d";
    }

    void numbersKeepTheirLeadingZeros() {
        QFETCH(quint32, a);
        QFETCH(quint32, b);
        QFETCH(quint32, c);
        QFETCH(quint32, d);
        QTEST(PresalesRequestIds::fromNumbers({a, b, c, d}), "id");
    }

    void randomIdsAreWellFormedAndDistinct() {
        // Static, so the pattern is built once and not for each call.
        static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{32}$"));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = PresalesRequestIds::next();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set keeps equal ids once, so a single repeat among the 2000 would leave it smaller.
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(PresalesRequestIdsTest)
#include "tst_presalesrequestids.moc"
