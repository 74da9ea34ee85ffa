// The stand-in store's products through both of the client's sources: the
// Host's read of the website store and the core API's catalog give the same
// price list, in every interface language, with the store's prices, kinds,
// stock and links as the customer will see them.

#include "DevServerHarness.h"
#include "harness/AwaitTask.h"
#include "host/CatalogCommands.h"
#include "host/CommandBus.h"
#include "support/ManualClock.h"
#include "ui/catalog/CatalogLoader.h"
#include "ui/core/HostBridge.h"
#include "ui/core/SessionStore.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"

#include <QFile>
#include <QTest>

using namespace quolm;
using namespace quolm::test;

class TestStoreCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The services start first, because the catalog commands and the
    // client configuration both take their base URL.
    void initTestCase() {
        QFile demo(QStringLiteral(QUOLM_DEMO_FIXTURE));
        QVERIFY(demo.open(QIODevice::ReadOnly));
        QString error;
        QVERIFY2(m_services.start(demo.readAll(), &error), qPrintable(error));
        host::registerCatalogCommands(m_bus, m_services.baseUrl());
        ui::ClientConfig config;
        config.coreApiBase = m_services.baseUrl().toString();
        m_api = ui::CoreApi::create(config, m_sessions);
        // Two bridges that differ only in the bus: with one, the loader can reach the Host's
        // catalog commands; with a null bus the price list has to come from the core API.
        m_inside = std::make_unique<ui::HostBridge>(&m_bus, QStringLiteral("main"));
        m_alone = std::make_unique<ui::HostBridge>(nullptr, QStringLiteral("main"));
    }

    // Stops the services after the last test, while the bus, the API client and the bridges still
    // exist.
    void cleanupTestCase() { m_services.reset(); }

    // An empty firstName means that the exact name is not checked for that language. The lang
    // column is the store's own language code, which differs from the interface's for Chinese:
    // zh-CN becomes zh-hans and zh-TW becomes zh-hant.
    void bothSourcesGiveOnePriceList_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en"
                            << "Squad Raid Carry — Delta Frontier (PC)"
                            << "en";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "小队突袭护航 — 三角前线（PC）"
                               << "zh-hans";
        QTest::newRow("zh-TW") << "zh-TW"
                               << ""
                               << "zh-hant";
        QTest::newRow("ja") << "ja"
                            << ""
                            << "ja";
        // The store has no Russian copy: the client's own table gives it.
        QTest::newRow("ru") << "ru"
                            << ""
                            << "ru";
    }

    void bothSourcesGiveOnePriceList() {
        QFETCH(QString, language);
        QFETCH(QString, firstName);
        QFETCH(QString, lang);
        const ui::Catalog fromHost = load(*m_inside, language);
        const ui::Catalog fromCoreApi = load(*m_alone, language);
        QCOMPARE(fromHost.items.size(), 6);
        // The catalog must report the language that was asked for, also for Russian, where the
        // store itself has no copy.
        QCOMPARE(fromHost.locale, language);
        QCOMPARE(fromCoreApi.locale, language);
        // Compared before the loop, since at(i) on the shorter list would run past its end.
        // QCOMPARE leaves the function when it fails.
        QCOMPARE(fromCoreApi.items.size(), fromHost.items.size());
        for (qsizetype i = 0; i < fromHost.items.size(); ++i) {
            const ui::CatalogItem &host = fromHost.items.at(i);
            const ui::CatalogItem &core = fromCoreApi.items.at(i);
            // Items are paired by position, so the two sources must also agree on the order.
            QCOMPARE(core.id, host.id);
            QCOMPARE(core.name, host.name);
            QCOMPARE(core.description, host.description);
            QCOMPARE(core.permalink, host.permalink);
            QCOMPARE(core.priceMinor, host.priceMinor);
            QCOMPARE(core.minorUnit, host.minorUnit);
            QCOMPARE(core.currency, host.currency);
            QCOMPARE(core.kind, host.kind);
            QCOMPARE(core.purchasable, host.purchasable);
            // The slash closes the base URL, so a longer port number that begins with the same
            // digits does not pass.
            QVERIFY2(host.permalink.startsWith(m_services.baseUrl().toString() + QLatin1Char('/')),
                     qPrintable(host.permalink));
            // The language has to be the last thing in the link, after any other parameter.
            QVERIFY2(host.permalink.endsWith(QStringLiteral("lang=") + lang), qPrintable(host.permalink));
            // Names and descriptions must arrive as plain text. Checking the Host's side is
            // enough, as the core API's texts were just found equal.
            QVERIFY(!host.name.contains(QLatin1Char('<')) && !host.description.contains(QLatin1Char('<')));
        }
        if (!firstName.isEmpty())
            QCOMPARE(fromHost.items.first().name, firstName);
        // The Russian name is not spelled out here; it is enough that the English package name is
        // gone.
        if (language == QLatin1String("ru"))
            QVERIFY2(!fromHost.items.first().name.contains(QStringLiteral("Squad Raid Carry")),
                     qPrintable(fromHost.items.first().name));

        // The store's facts: the sale price, the kinds of its categories and
        // the package that is sold out this week.
        QCOMPARE(fromHost.items.first().priceMinor, 2999);
        // The kinds are compared as one list, so both the values and their order count.
        QStringList kinds;
        for (const ui::CatalogItem &item : fromHost.items)
            kinds.append(item.kind);
        QCOMPARE(kinds, (QStringList{"carry", "carry", "fun", "companion", "companion", "carry"}));
        // Items 3 and 4 are both of the kind "companion" and only the second is sold out, which
        // shows that stock is read for each item and not for its kind.
        QCOMPARE(fromHost.items.at(4).purchasable, false);
        QCOMPARE(fromHost.items.at(3).purchasable, true);
    }

private:
    // Both sources go through this one path; only the bridge differs. The loader is a local
    // object, so its task has to finish within this call, which is why the result is awaited here.
    ui::Catalog load(ui::HostBridge &bridge, const QString &language) {
        const ui::CatalogLoader loader(bridge, *m_api, ui::CatalogNormaliser(m_services.baseUrl(), m_clock));
        return awaitTask(loader.load(language));
    }

    // Members are destroyed in reverse order, so the bridges go before the bus they point to, and
    // the API client before the session store it was created with. Keep the bus and the sessions
    // declared above them.
    DevServerHarness m_services;
    ManualClock m_clock;
    host::CommandBus m_bus;
    ui::SessionStore m_sessions;
    std::unique_ptr<ui::CoreApi> m_api;
    std::unique_ptr<ui::HostBridge> m_inside;
    std::unique_ptr<ui::HostBridge> m_alone;
};

QTEST_MAIN(TestStoreCatalog)
#include "tst_storecatalog.moc"
