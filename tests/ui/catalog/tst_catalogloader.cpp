// Loading the catalog from either source and opening a product page: what
// each refusal becomes, the language on the request, and the checks made
// before anything is opened.

#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/HostConfig.h"
#include "host/LinkCommands.h"
#include "support/LoopbackApiRig.h"
#include "support/ManualClock.h"
#include "support/RecordingUrlLauncher.h"
#include "support/TestAnswers.h"
#include "ui/catalog/BrandPage.h"
#include "ui/catalog/CatalogLoader.h"
#include "ui/core/HostBridge.h"

#include <QJsonArray>
#include <QTest>

using namespace quolm;
using namespace quolm::test;

namespace {

const QString catalogPath = QStringLiteral("/api/v1/catalog");

struct LoaderRig : LoopbackApiRig {
    explicit LoaderRig(bool insideHost) {
        host::HostConfig config;
        // Every origin is the loopback server, so a link counts as on the website exactly when it
        // starts at that server's address.
        config.coreApiOrigin = config.stagingCoreApiOrigin = config.websiteOrigin = config.voiceOrigin =
            server->baseUrl();
        host::registerLinkCommands(bus, config, &browser);
        bus.registerCommand({
            QStringLiteral("read_brand_catalog"),
            {{QStringLiteral("locale"), host::JsonKind::String, true}},
            host::CallerRule::mainWindowOnly(),
            [this](host::CommandCall) -> QCoro::Task<QJsonValue> {
                // Both fields are read when the command runs, not when it is registered, so a test
                // can set them after building the rig. A failure that is set wins over the answer.
                if (!hostFailure.isEmpty())
                    throw Failure(hostFailure);
                co_return QJsonValue(hostAnswer);
            },
        });
        // A null bus is what tells the bridge that there is no Host. The loader and the page are
        // built on this bridge, so it has to exist first.
        bridge = std::make_unique<ui::HostBridge>(insideHost ? &bus : nullptr, QStringLiteral("main"));
        loader = std::make_unique<ui::CatalogLoader>(*bridge, *api,
                                                     ui::CatalogNormaliser(server->baseUrl(), clock));
        page = std::make_unique<ui::BrandPage>(*bridge, server->baseUrl());
        // Records the URL before reporting success or failure, so an attempt the desktop turns
        // down is still seen. The fully encoded form lets the tests compare plain strings.
        page->setDesktopOpener([this](const QUrl &url) {
            desktopOpened.append(url.toString(QUrl::FullyEncoded));
            return desktopOpens;
        });
    }

    // A catalog of one complete item in which only the link varies, so a refusal comes from the
    // link and not from another field.
    QByteArray catalog(const QString &permalink) const {
        const QJsonObject item{{QStringLiteral("id"), 1201},
                               {QStringLiteral("name"), QStringLiteral("Squad Raid Carry")},
                               {QStringLiteral("permalink"), permalink},
                               {QStringLiteral("priceMinor"), 2999},
                               {QStringLiteral("currency"), QStringLiteral("USD")}};
        return QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}).toJson();
    }
    QString onWebsite(const QString &path) const { return server->baseUrl().toString() + path; }

    ManualClock clock;
    RecordingUrlLauncher browser;
    host::CommandBus bus;
    QString hostAnswer;
    QString hostFailure;
    QStringList desktopOpened;
    bool desktopOpens = true;
    // Members are destroyed in reverse order: the page and the loader go before the bridge they
    // were given, and the bridge before the bus.
    std::unique_ptr<ui::HostBridge> bridge;
    std::unique_ptr<ui::CatalogLoader> loader;
    std::unique_ptr<ui::BrandPage> page;
};

} // namespace

class TestCatalogLoader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void coreApiAnswers_data();
    void coreApiAnswers();
    void hostAnswers_data();
    void hostAnswers();
    void brandPages_data();
    void brandPages();
};

void TestCatalogLoader::coreApiAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("failure");
    QTest::newRow("a catalog") << 200 << ""
                               << "";
    QTest::newRow("refused") << 503 << R"({"error":"DOWN"})"
                             << "CATALOG_UNAVAILABLE";
    QTest::newRow("not found") << 404 << ""
                               << "CATALOG_UNAVAILABLE";
    QTest::newRow("no JSON") << 200 << "<html>"
                             << "CATALOG_INVALID";
    QTest::newRow("a link off the website") << 200 << "https://evil.example/p"
                                            << "INVALID_BRAND_URL";
}

void TestCatalogLoader::coreApiAnswers() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, failure);
    LoaderRig rig(false);
    QVERIFY(rig.listening);
    // The good link is put together here and not in the data rows, because the server's address is
    // known only once the rig is running.
    const QByteArray answer = body.startsWith(QLatin1String("https://")) ? rig.catalog(body)
                              : body.isEmpty() ? rig.catalog(rig.onWebsite(QStringLiteral("/product/carry/")))
                                               : body.toUtf8();
    rig.server->route(catalogPath, [status, answer](const RoutedApiServer::Request &) {
        return RoutedApiServer::Answer{status, {}, answer};
    });
    // Stays empty when the load throws, so it is read only in the branch where no failure was
    // expected.
    std::optional<ui::Catalog> loaded;
    QCOMPARE(failureCode([&] { loaded = awaitTask(rig.loader->load(QStringLiteral("zh-TW"))); }), failure);
    // The language rides in the query, and no credential goes along.
    const RoutedApiServer::Request request = rig.server->lastRequestTo(catalogPath);
    // The request carries the language as given, "zh-TW", while the links in the loaded catalog
    // carry the website's own form of it, "zh-hant".
    QCOMPARE(request.target, QByteArray("/api/v1/catalog?locale=zh-TW"));
    QVERIFY(!request.header("authorization").has_value());
    if (failure.isEmpty()) {
        QCOMPARE(loaded->locale, QStringLiteral("zh-TW"));
        QCOMPARE(loaded->items.size(), 1);
        // The link went in as /product/carry/ with no query, so the language parameter was added
        // while the catalog was being loaded.
        QCOMPARE(loaded->items.first().permalink,
                 rig.onWebsite(QStringLiteral("/product/carry/?lang=zh-hant")));
    }
}

// "catalog" is a keyword that the test replaces with a real catalog. An error code thrown by the
// Host comes out unchanged, whereas a refusal by the core API is turned into CATALOG_UNAVAILABLE.
void TestCatalogLoader::hostAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("hostFailure");
    QTest::addColumn<QString>("failure");
    QTest::newRow("a catalog") << "catalog"
                               << ""
                               << "";
    QTest::newRow("the Host's own error") << ""
                                          << "CATALOG_TOO_LARGE"
                                          << "CATALOG_TOO_LARGE";
    QTest::newRow("no JSON") << "{items"
                             << ""
                             << "CATALOG_INVALID";
}

void TestCatalogLoader::hostAnswers() {
    QFETCH(QString, answer);
    QFETCH(QString, hostFailure);
    QFETCH(QString, failure);
    LoaderRig rig(true);
    QVERIFY(rig.listening);
    rig.hostAnswer = answer == QLatin1String("catalog")
                         ? QString::fromUtf8(rig.catalog(rig.onWebsite(QStringLiteral("/product/carry/"))))
                         : answer;
    rig.hostFailure = hostFailure;
    std::optional<ui::Catalog> loaded;
    QCOMPARE(failureCode([&] { loaded = awaitTask(rig.loader->load(QStringLiteral("en"))); }), failure);
    // Inside the Host the core API is never asked.
    QCOMPARE(rig.server->requestsTo(catalogPath), 0);
    if (failure.isEmpty())
        QCOMPARE(loaded->items.size(), 1);
}

// Links starting with a slash are paths on the website, completed in the test. The rows for
// another site come once for each side, because the link must be refused both inside the Host and
// alone.
void TestCatalogLoader::brandPages_data() {
    QTest::addColumn<bool>("insideHost");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QString>("failure");
    QTest::newRow("on the website, Host") << true << "/product/carry/?utm=a&lang=ru" << true << "";
    QTest::newRow("on the website, alone") << false << "/product/carry/?utm=a&lang=ru" << true << "";
    QTest::newRow("desktop cannot open it") << false << "/product/carry/" << false << "BROWSER_OPEN_FAILED";
    QTest::newRow("another site, Host")
        << true << "https://evil.example/product/" << true << "INVALID_BRAND_URL";
    QTest::newRow("another site, alone")
        << false << "https://evil.example/product/" << true << "INVALID_BRAND_URL";
    QTest::newRow("a file") << false << "file:///etc/passwd" << true << "INVALID_BRAND_URL";
    QTest::newRow("no URL") << false << "" << true << "INVALID_BRAND_URL";
}

void TestCatalogLoader::brandPages() {
    QFETCH(bool, insideHost);
    QFETCH(QString, url);
    QFETCH(bool, desktopOpens);
    QFETCH(QString, failure);
    LoaderRig rig(insideHost);
    QVERIFY(rig.listening);
    rig.desktopOpens = desktopOpens;
    const QString target = url.startsWith(QLatin1Char('/')) ? rig.onWebsite(url) : url;
    QCOMPARE(failureCode([&] { awaitTask(rig.page->openBrandPage(target)); }), failure);
    // The query goes on as it came; nothing opens after a refusal.
    const QStringList opened = insideHost ? rig.browser.opened() : rig.desktopOpened;
    // BROWSER_OPEN_FAILED is reported after the opener was called, so the URL is on record.
    // INVALID_BRAND_URL comes before that, and the record must be empty.
    const bool reached = failure.isEmpty() || failure == QLatin1String("BROWSER_OPEN_FAILED");
    QCOMPARE(opened, reached ? QStringList{target} : QStringList{});
    // The side not in use must have seen nothing, so a page opened both by the Host and by the
    // desktop would fail here.
    QVERIFY((insideHost ? rig.desktopOpened : rig.browser.opened()).isEmpty());
}

QTEST_MAIN(TestCatalogLoader)
#include "tst_catalogloader.moc"
