// The price list on a real core API client and a loopback server that plays
// the core API's catalog, or on an in-process Host whose link command opens
// pages into a recorder: the language switch and a late answer, the search,
// the card's cut description, a failed load, and the way on to a product's
// page on the website.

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
#include "ui/catalog/PriceListView.h"
#include "ui/catalog/ProductDetailDialog.h"
#include "ui/catalog/ProductGridView.h"
#include "ui/catalog/ProductListModel.h"
#include "ui/core/HostBridge.h"
#include "ui/widgets/TabStrip.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace quolm;
using namespace quolm::test;

namespace {

// Routes and request counts both go by this path alone. The locale is in the query, so requests
// for different languages are counted together.
const QString catalogPath = QStringLiteral("/api/v1/catalog");

// purchasable comes last and defaults to true, so a product list names it only for an item that
// cannot be bought.
struct Product {
    qint64 id;
    QString name;
    QString description;
    QString kind;
    bool purchasable = true;
};

// The price list view over either source. Inside the Host the catalog comes
// from a read_brand_catalog command that answers what the test serves.
struct PriceListRig : LoopbackApiRig {
    explicit PriceListRig(bool insideHost = false, bool browserAvailable = true) {
        host::HostConfig config;
        // Every origin is the loopback server, so the permalinks built by this rig lie on the
        // configured website and nothing points to a real host.
        config.coreApiOrigin = config.stagingCoreApiOrigin = config.websiteOrigin = config.voiceOrigin =
            server->baseUrl();
        // A null launcher stands for a Host that has no browser to start.
        host::registerLinkCommands(bus, config, browserAvailable ? &browser : nullptr);
        // The handler reads hostCatalog when it is called, not now, so a test may fill it after
        // building the rig as long as it does so before open().
        bus.registerCommand({
            QStringLiteral("read_brand_catalog"),
            {{QStringLiteral("locale"), host::JsonKind::String, true}},
            host::CallerRule::mainWindowOnly(),
            [this](host::CommandCall call) -> QCoro::Task<QJsonValue> {
                // Each call leaves its locale here, which lets a test prove whether the Host or
                // the API was asked.
                hostLocales.append(call.string(QStringLiteral("locale")));
                // The answer is the catalog as JSON text inside a string value, not as an object,
                // so the loader's side has to parse it.
                co_return QJsonValue(QString::fromUtf8(QJsonDocument(hostCatalog).toJson()));
            },
        });
        // Without a bus the bridge counts as standing outside the Host: the catalog then comes
        // from the API and links go to the desktop opener. The commands above are registered
        // either way but cannot be reached.
        bridge = std::make_unique<ui::HostBridge>(insideHost ? &bus : nullptr, QStringLiteral("main"));
        loader = std::make_unique<ui::CatalogLoader>(*bridge, *api,
                                                     ui::CatalogNormaliser(server->baseUrl(), clock));
        page = std::make_unique<ui::BrandPage>(*bridge, server->baseUrl());
        // Records the address and reports success, so no real browser starts during the test.
        page->setDesktopOpener([this](const QUrl &url) {
            desktopOpened.append(url.toString());
            return true;
        });
    }

    // Separate from the constructor because the view begins to load by itself once it is open.
    // Routes and the Host's catalog have to be in place before this call.
    void open(const QString &category = QStringLiteral("all")) {
        view = std::make_unique<ui::PriceListView>(
            [this](QString code) { return loader->load(std::move(code)); },
            [this](QString url) { return page->openBrandPage(std::move(url)); }, *language, category);
        view->resize(1100, 800);
        view->show();
    }

    // With 1201 and "lang=en" this gives the server's base address followed by
    // "/product/p-1201/?lang=en". Both the served links and the expected ones are built here, so
    // they differ in their query alone.
    QString permalink(qint64 id, const QString &query = {}) const {
        return server->baseUrl().toString() + QStringLiteral("/product/p-%1/").arg(id) +
               (query.isEmpty() ? QString() : QLatin1Char('?') + query);
    }

    // Builds the one format that both sources answer with. The price is in minor units: 1999 with
    // two decimals is 19.99 dollars. Each permalink carries a preview query that must not survive
    // on the way to the browser.
    QJsonObject catalogOf(const QList<Product> &products) const {
        QJsonArray items;
        for (const Product &product : products) {
            items.append(QJsonObject{
                {QStringLiteral("id"), product.id},
                {QStringLiteral("name"), product.name},
                {QStringLiteral("description"), product.description},
                {QStringLiteral("permalink"), permalink(product.id, QStringLiteral("rududi_preview=1"))},
                {QStringLiteral("priceMinor"), 1999},
                {QStringLiteral("minorUnit"), 2},
                {QStringLiteral("currency"), QStringLiteral("USD")},
                {QStringLiteral("kind"), product.kind},
                {QStringLiteral("purchasable"), product.purchasable},
            });
        }
        return {{QStringLiteral("items"), items},
                {QStringLiteral("updatedAt"), QStringLiteral("2026-12-19T10:00:00Z")}};
    }

    // Answers each language's catalog; held ones wait for releaseHeld().
    void serve(const QHash<QString, QList<Product>> &byLanguage, const QSet<QString> &held = {}) {
        // The lists are captured by value because the handler is called long after the arguments
        // of serve() are gone. A later serve() takes over the path for new requests, while answers
        // already held stay held.
        server->route(catalogPath, [this, byLanguage, held](const RoutedApiServer::Request &request) {
            const QString locale =
                QUrlQuery(QUrl(QString::fromLatin1(request.target))).queryItemValue(QStringLiteral("locale"));
            // A locale without an entry gets a valid catalog with no items, not an error.
            RoutedApiServer::Answer answer = jsonAnswer(200, catalogOf(byLanguage.value(locale)));
            answer.held = held.contains(locale);
            return answer;
        });
    }

    template <typename T = QWidget> T *child(const char *name) const {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    bool showing(const char *name) const { return child(name)->isVisibleTo(view.get()); }
    // Reads the grid's own model, so the names are those left after category and search, in the
    // order of the cards.
    QStringList shownNames() const {
        QStringList names;
        const QAbstractItemModel *model = view->grid().model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    // The button is part of the card and is hit through its rectangle in the viewport. A failed
    // wait returns from this helper only and not from the test, so callers check for the dialog
    // themselves.
    void openDetails(int row) {
        ui::ProductGridView &grid = view->grid();
        const QModelIndex index = grid.model()->index(row, 0);
        // The grid lays its cards out after the catalog arrives.
        QTRY_VERIFY(grid.viewport()->rect().contains(grid.buttonRect(index).center()));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.buttonRect(index).center());
    }

    // Members are destroyed in reverse order: the view first, then the page, the loader and the
    // bridge that both of them refer to, and then the bus. The browser stands before the bus
    // because the link commands keep its address.
    ManualClock clock;
    RecordingUrlLauncher browser;
    host::CommandBus bus;
    QJsonObject hostCatalog;
    QStringList hostLocales;
    QStringList desktopOpened;
    std::unique_ptr<ui::HostBridge> bridge;
    std::unique_ptr<ui::CatalogLoader> loader;
    std::unique_ptr<ui::BrandPage> page;
    std::unique_ptr<ui::PriceListView> view;
};

// One product of each kind, so a category filter leaves exactly one. The last, in row 2, is the
// only one that cannot be bought. "Loot board" occurs in a description and in no name.
const QList<Product> englishProducts{
    {1201, QStringLiteral("Squad Raid Carry"), QStringLiteral("A squad plays your raid."),
     QStringLiteral("carry")},
    {1203, QStringLiteral("Loot Connect Challenge"), QStringLiteral("Fill the loot board."),
     QStringLiteral("fun")},
    {1204, QStringLiteral("Companion Duo"), QStringLiteral("Two friendly companions."),
     QStringLiteral("companion"), false},
};

// The same id as the first English product but only one entry, so the row count alone tells the
// two catalogs apart.
const QList<Product> chineseProducts{
    {1201, QStringLiteral("小队突袭护航"), QStringLiteral("小队陪你打完整局。"), QStringLiteral("carry")},
};

} // namespace

class TestPriceListView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void categoriesAndSearch_data();
    void categoriesAndSearch();
    void languageSwitchDropsTheOldCatalogAndItsLateAnswer();
    void longDescriptionIsCutOnTheCardOnly();
    void failedLoadKeepsTheCatalogWithTheAlert();
    void continueOpensTheSanitisedPage_data();
    void continueOpensTheSanitisedPage();
    void continueFailureShowsTheAlert();
    void loadsOnAttentionAndPeriodWhileShownOnly();
};

void TestPriceListView::categoriesAndSearch_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << "all"
                         << "" << QStringList{"Squad Raid Carry", "Loot Connect Challenge", "Companion Duo"};
    QTest::newRow("fun") << "fun"
                         << "" << QStringList{"Loot Connect Challenge"};
    QTest::newRow("companion") << "companion"
                               << "" << QStringList{"Companion Duo"};
    QTest::newRow("upper-case search") << "all"
                                       << "CARRY" << QStringList{"Squad Raid Carry"};
    QTest::newRow("search in the description") << "all"
                                               << "LOOT BOARD" << QStringList{"Loot Connect Challenge"};
    // The text matches Companion Duo, which is of another kind. Category and search both have to
    // match, so nothing is left.
    QTest::newRow("search inside another category") << "fun"
                                                    << "duo" << QStringList{};
    QTest::newRow("search text is not trimmed") << "all"
                                                << " raid " << QStringList{"Squad Raid Carry"};
}

void TestPriceListView::categoriesAndSearch() {
    QFETCH(QString, category);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    PriceListRig rig;
    // Checked first in each test: without a listening server the waits below would only run into
    // their timeouts and hide the real cause.
    QVERIFY(rig.listening);
    rig.serve({{QStringLiteral("en"), englishProducts}});
    rig.open(category);
    // The property names the language of the catalog on show. Waiting for it matters for the row
    // without matches, since a list that has not loaded yet is just as empty.
    QTRY_COMPARE(rig.view->property("catalogLocale").toString(), QStringLiteral("en"));
    QCOMPARE(rig.child<ui::TabStrip>("pricesCategory")->current(), category);
    auto *field = rig.child<QLineEdit>("pricesSearch");
    QCOMPARE(field->accessibleName(), QStringLiteral("Search"));
    field->setFocus();
    // The keys arrive one at a time, and the names are compared straight afterwards without a
    // wait, so filtering has to happen as the text changes. An empty search types nothing.
    QTest::keyClicks(field, search);
    QCOMPARE(rig.shownNames(), shown);
    // Exactly one of the two shows: the grid when something matches, otherwise the message.
    QCOMPARE(rig.showing("pricesNoResults"), shown.isEmpty());
    QCOMPARE(rig.showing("pricesGrid"), !shown.isEmpty());
}

void TestPriceListView::languageSwitchDropsTheOldCatalogAndItsLateAnswer() {
    PriceListRig rig;
    QVERIFY(rig.listening);
    rig.serve({{QStringLiteral("en"), englishProducts}, {QStringLiteral("zh-CN"), chineseProducts}},
              {QStringLiteral("zh-CN")});
    rig.open();
    QTRY_COMPARE(rig.shownNames().size(), 3);

    // The new language's answer is held: the English catalog goes at once.
    rig.language->change(QStringLiteral("zh-CN"));
    // Either the rows are gone or the grid is hidden. Both keep English cards from standing under
    // a Chinese interface.
    QVERIFY(rig.shownNames().isEmpty() || !rig.showing("pricesGrid"));
    QVERIFY(rig.showing("pricesLoading"));
    QCOMPARE(rig.view->property("catalogLocale").toString(), QString());
    // The Chinese request must have reached the server before the switch back. Otherwise there
    // might be no late answer to test.
    QTRY_COMPARE(rig.server->requestsTo(catalogPath), 2);

    // Back to English while the Chinese answer waits, then it arrives late.
    rig.serve({{QStringLiteral("en"), englishProducts}, {QStringLiteral("zh-CN"), chineseProducts}},
              {QStringLiteral("en")});
    rig.language->change(QStringLiteral("en"));
    // Going back sends a third request: the earlier English catalog was dropped and is not reused.
    QTRY_COMPARE(rig.server->requestsTo(catalogPath), 3);
    // Two answers are waiting: the Chinese one from the first serve() and the English one from the
    // second. They are let go together, so the unwanted one arrives close to the wanted one.
    QCOMPARE(rig.server->releaseHeld(), 2);
    QTRY_COMPARE(rig.view->property("catalogLocale").toString(), QStringLiteral("en"));
    // English may show before the late answer is handled. The pause gives that answer time to
    // arrive, and the repeated checks would then find one Chinese product in place of three
    // English ones.
    QTest::qWait(100);
    QCOMPARE(rig.view->property("catalogLocale").toString(), QStringLiteral("en"));
    QCOMPARE(rig.shownNames().size(), 3);
}

void TestPriceListView::longDescriptionIsCutOnTheCardOnly() {
    PriceListRig rig;
    QVERIFY(rig.listening);
    // 179 letters and an emoji: the 180th and 181st UTF-16 units are one
    // character, which the cut must not split.
    const QString description = QString(179, QLatin1Char('a')) + QStringLiteral("\U0001F3AE");
    rig.serve({{QStringLiteral("en"), {{7, QStringLiteral("Long"), description, QStringLiteral("carry")}}}});
    rig.open();
    QTRY_COMPARE(rig.shownNames(), QStringList{QStringLiteral("Long")});
    const QModelIndex card = rig.view->grid().model()->index(0, 0);
    // The emoji would need units 180 and 181, so the cut falls back to 179 letters and adds the
    // ellipsis. Cutting after 180 units would leave half a surrogate pair.
    QCOMPARE(card.data(ui::ProductListModel::ShortDescriptionRole).toString(),
             QString(179, QLatin1Char('a')) + QChar(0x2026));
    rig.openDetails(0);
    QTRY_VERIFY(rig.view->detailDialog());
    // The dialog has to take its text from the full description and not from the shortened role
    // that the card uses.
    QCOMPARE(
        rig.view->detailDialog()->findChild<QLabel *>(QStringLiteral("productDetailDescription"))->text(),
        description);
}

void TestPriceListView::failedLoadKeepsTheCatalogWithTheAlert() {
    PriceListRig rig;
    QVERIFY(rig.listening);
    rig.serve({{QStringLiteral("en"), englishProducts}});
    rig.open();
    QTRY_COMPARE(rig.shownNames().size(), 3);
    QVERIFY(!rig.showing("pricesAlert"));
    // Takes the place of the working route, so the first load has succeeded and only the refresh
    // below fails.
    rig.server->route(catalogPath, [](const RoutedApiServer::Request &) {
        return jsonAnswer(503, {{QStringLiteral("error"), QStringLiteral("DOWN")}});
    });
    QTest::mouseClick(rig.child<QPushButton>("pricesRefresh"), Qt::LeftButton);
    QTRY_VERIFY(rig.showing("pricesAlert"));
    QCOMPARE(rig.child<QLabel>("pricesAlertText")->text(),
             QStringLiteral("Unable to load current prices. Please retry."));
    // Unlike a language switch, a failed refresh keeps the old cards: they are still in the right
    // language.
    QCOMPARE(rig.shownNames().size(), 3);
    // The refresh button must come back after a failure and not stay locked as if the load were
    // still running.
    QVERIFY(rig.child<QPushButton>("pricesRefresh")->isEnabled());

    // Retry after the service is back clears the alert.
    rig.serve({{QStringLiteral("en"), englishProducts}});
    QTest::mouseClick(rig.child<QPushButton>("pricesRetry"), Qt::LeftButton);
    QTRY_VERIFY(!rig.showing("pricesAlert"));
}

void TestPriceListView::continueOpensTheSanitisedPage_data() {
    QTest::addColumn<bool>("insideHost");
    QTest::newRow("inside the Host") << true;
    QTest::newRow("alone") << false;
}

void TestPriceListView::continueOpensTheSanitisedPage() {
    QFETCH(bool, insideHost);
    PriceListRig rig(insideHost);
    QVERIFY(rig.listening);
    // Both sources hold the same products, so the rows of this test differ only in which source is
    // asked.
    rig.hostCatalog = rig.catalogOf(englishProducts);
    rig.serve({{QStringLiteral("en"), englishProducts}});
    rig.open();
    QTRY_COMPARE(rig.shownNames().size(), 3);
    // Inside the Host the command has run exactly once. Alone it has not run at all, which shows
    // that the cards came from the API.
    QCOMPARE(rig.hostLocales.size(), insideHost ? 1 : 0);

    rig.openDetails(0);
    QTRY_VERIFY(rig.view->detailDialog());
    ui::ProductDetailDialog *dialog = rig.view->detailDialog();
    QCOMPARE(dialog->accessibleName(), QStringLiteral("Squad Raid Carry"));
    QVERIFY(dialog->continueButton()->isEnabled());
    QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
    // The served link ended in "?rududi_preview=1". The expected one has the same path with only
    // "lang=en", so the foreign query is dropped and the current language is added.
    const QString expected = rig.permalink(1201, QStringLiteral("lang=en"));
    // Each way has its own recorder: the link command's launcher inside the Host, the desktop
    // opener alone. The other one must stay empty, or the page would open twice.
    if (insideHost) {
        QTRY_COMPARE(rig.browser.opened(), QStringList{expected});
        QVERIFY(rig.desktopOpened.isEmpty());
    } else {
        QTRY_COMPARE(rig.desktopOpened, QStringList{expected});
        QVERIFY(rig.browser.opened().isEmpty());
    }
    QVERIFY(!rig.showing("pricesAlert"));

    // A product that cannot be bought has no way on.
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // The next check must not find the first product's dialog, so this one has to be gone before
    // another is opened.
    QTRY_VERIFY(!rig.view->detailDialog());
    // Row 2 is product 1204, the one marked as not purchasable.
    rig.openDetails(2);
    QTRY_VERIFY(rig.view->detailDialog());
    QVERIFY(!rig.view->detailDialog()->continueButton()->isEnabled());
}

void TestPriceListView::continueFailureShowsTheAlert() {
    // The Host has no browser to start: the command fails.
    PriceListRig rig(/*insideHost*/ true, /*browserAvailable*/ false);
    QVERIFY(rig.listening);
    // No route is served here, because the catalog comes through the Host's command.
    rig.hostCatalog = rig.catalogOf(englishProducts);
    rig.open();
    QTRY_COMPARE(rig.shownNames().size(), 3);
    rig.openDetails(0);
    QTRY_VERIFY(rig.view->detailDialog());
    QTest::mouseClick(rig.view->detailDialog()->continueButton(), Qt::LeftButton);
    // The dialog asked for the page, but the failure has to surface in the price list's own alert.
    QTRY_VERIFY(rig.showing("pricesAlert"));
}

void TestPriceListView::loadsOnAttentionAndPeriodWhileShownOnly() {
    PriceListRig rig;
    QVERIFY(rig.listening);
    rig.serve({{QStringLiteral("en"), englishProducts}});
    rig.open();
    QTRY_COMPARE(rig.server->requestsTo(catalogPath), 1);
    // The server counts a request before the view has its answer. Waiting until the load is over
    // keeps the next trigger from meeting one that is still running.
    QTRY_VERIFY(!rig.view->state().loading());
    rig.view->attentionGained();
    QTRY_COMPARE(rig.server->requestsTo(catalogPath), 2);
    QTRY_VERIFY(!rig.view->state().loading());
    // A period this short lets the timer be seen within the test. Two requests are already
    // counted, so reaching four takes two more from the timer, and it may well have sent further
    // ones by the time of the check.
    rig.view->state().setPeriod(std::chrono::milliseconds(50));
    QTRY_VERIFY(rig.server->requestsTo(catalogPath) >= 4);

    // Left: no timer, no focus listener.
    rig.view->hide();
    // A request sent just before hiding may still be on its way. This pause lets it be counted
    // before the number is taken as final.
    QTest::qWait(60);
    const int settled = rig.server->requestsTo(catalogPath);
    rig.view->attentionGained();
    // Four periods long, so a timer still running would add requests, and so would an answer to
    // the attention signal just given.
    QTest::qWait(200);
    QCOMPARE(rig.server->requestsTo(catalogPath), settled);
}

// The views here are widgets, so the test needs the QApplication this macro sets up.
QTEST_MAIN(TestPriceListView)
#include "tst_pricelistview.moc"
