#include "ui/session/DeviceCodeRegistry.h"

#include <QTest>

using namespace quolm::ui;

class DeviceCodeRegistryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The polling loop records its code again on every exchange: a code
    // asked about again is the newest, once, and the cap forgets the codes
    // nobody asks about any more.
    void recordingAgainKeepsOneEntryAsTheNewest_data() {
        QTest::addColumn<QStringList>("recorded");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("forgotten");

        QTest::newRow("one code polled often") << QStringList(5, QStringLiteral("polled")) << 1
                                               << QStringList{QStringLiteral("polled")} << QStringList{};

        QStringList codes;
        for (int i = 1; i <= DeviceCodeRegistry::maxCodes; ++i)
            codes.append(QStringLiteral("code-%1").arg(i));
        QStringList polledAgain = codes;
        polledAgain << QStringLiteral("code-1") << QStringLiteral("code-new");
        QTest::newRow("the oldest polled again outlives the next oldest")
            << polledAgain << DeviceCodeRegistry::maxCodes
            << QStringList{QStringLiteral("code-1"), QStringLiteral("code-3"), QStringLiteral("code-new")}
            << QStringList{QStringLiteral("code-2")};
    }
    void recordingAgainKeepsOneEntryAsTheNewest() {
        QFETCH(QStringList, recorded);
        QFETCH(int, count);
        QFETCH(QStringList, known);
        QFETCH(QStringList, forgotten);
        DeviceCodeRegistry registry;
        for (const QString &code : recorded)
            registry.record(code, 1);
        QCOMPARE(registry.count(), count);
        for (const QString &code : known)
            QVERIFY2(registry.knows(code), qPrintable(code));
        for (const QString &code : forgotten)
            QVERIFY2(!registry.knows(code), qPrintable(code));
    }

    void onlyACodeOfAnotherEpochIsSuperseded() {
        DeviceCodeRegistry registry;
        registry.record(QStringLiteral("device-1"), 1);
        QVERIFY(!registry.supersededAt(QStringLiteral("device-1"), 1));
        QVERIFY(registry.supersededAt(QStringLiteral("device-1"), 2));
        // A code this device does not remember is left for the server to judge.
        QVERIFY(!registry.supersededAt(QStringLiteral("elsewhere"), 2));
    }
};

QTEST_GUILESS_MAIN(DeviceCodeRegistryTest)
#include "tst_devicecoderegistry.moc"
