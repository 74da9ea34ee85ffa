/*
 * Tests a local imitation of a web shop: its paged product listing, the control that makes it
 * fail, shrink, grow or slow down, and two HTML pages. A case usually sets the store through
 * /dev/store, reads the listing over HTTP and compares ids, headers or texts with the six fixture
 * products. The ids are known in advance, so they show which slice of the list a page holds and
 * whether pages join up. The last case runs the real catalog fetcher against the same server and
 * expects the ids that paging by hand gives.
 */
#include "DevServerHarness.h"
#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "native/brand_http/CatalogFetcher.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// What /dev/store answers for a healthy, prompt store serving the fixture.
const QJsonObject defaultStore{{"failure", QJsonValue::Null}, {"products", QJsonValue::Null}, {"delayMs", 0}};

// In listing order, which matters: the cases compare leading slices of this list, not just its
// members.
const QList<int> fixtureIds{1201, 1202, 1203, 1204, 1205, 1206};
// The first fixture product's English name. The language check also uses it to decide whether a
// row expects the English copy.
const QString english = QStringLiteral("Squad Raid Carry — Delta Frontier (PC)");

// Keeps the order of the array. An entry with no numeric id turns into 0, which matches none of
// the expected ids, so it fails the comparison instead of being dropped.
QList<int> idsOf(const QJsonArray &products) {
    QList<int> ids;
    for (const QJsonValue &product : products)
        ids.append(product[QLatin1String("id")].toInt());
    return ids;
}

// The smallest content that loads. It lists no products, so the six expected ones do not depend on
// it.
const QByteArray demoFixture = R"({"account": {}, "orders": [],
    "voice": {"signerConfigured": true, "coordinatorConfigured": true}})";

} // namespace

// The stand-in website store: the product listing the Host's catalog fetch
// pages through, its /dev/store lever, and the website pages the client links
// to. Each case gets a fresh server on a free loopback port.
class TstDevStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // GET /wp-json/wc/store/v1/products
    void pagesAndHeaders_data();
    void pagesAndHeaders();
    void pagesJoinWithoutGapsOrRepeats();
    void refusesQueryLikeWordPress_data();
    void refusesQueryLikeWordPress();
    void productsCarryWhatThePriceListReads();
    void languageVariants_data();
    void languageVariants();

    // POST /dev/store
    void failureControl_data();
    void failureControl();
    void storeControlRejectsBadBody_data();
    void storeControlRejectsBadBody();
    void resetRestoresHealthyFixtureStore();

    // Website pages
    void websitePages_data();
    void websitePages();

    // The Host's catalog fetch against this store
    void catalogFetchJoinsAllPagesInOrder();

private:
    // The query brings its own question mark; an empty string asks for the listing without one.
    HttpAnswer listing(const QString &query) {
        return m_harness.send("GET", QStringLiteral("/wp-json/wc/store/v1/products") + query);
    }
    // Reduces the answer to accepted or not. Cases that need the returned settings or the error
    // code send the request themselves.
    bool setStore(const QByteArray &body) {
        return m_harness.send("POST", QStringLiteral("/dev/store"), body).status == 200;
    }
    // Sending an empty object changes nothing and returns the settings in force, so this serves as
    // a read.
    QJsonObject storeSettings() {
        return m_harness.send("POST", QStringLiteral("/dev/store"), "{}").json()["store"].toObject();
    }

    DevServerHarness m_harness;
};

void TstDevStore::init() {
    QString error;
    QVERIFY2(m_harness.start(demoFixture, &error), qPrintable(error));
}

void TstDevStore::cleanup() {
    m_harness.reset();
}

// --- GET /wp-json/wc/store/v1/products ----------------------------------------

void TstDevStore::pagesAndHeaders_data() {
    QTest::addColumn<QByteArray>("storeControl");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("count");
    // Holds just the start of the page. A page of a hundred is described by its first id here and
    // by its length in the count column.
    QTest::addColumn<QList<int>>("firstIds");
    // The totals are bytes because they are compared with header values, which arrive as text.
    QTest::addColumn<QByteArray>("total");
    QTest::addColumn<QByteArray>("totalPages");

    // An object without fields leaves the store as init() started it, with the six fixture
    // products.
    const QByteArray fixture = "{}";
    QTest::newRow("fixture, default page size")
        << fixture << "" << 6 << fixtureIds << QByteArray("6") << QByteArray("1");
    QTest::newRow("fixture, the client's query")
        << fixture << "?per_page=100&page=1&lang=en" << 6 << fixtureIds << QByteArray("6") << QByteArray("1");
    // Six products at two per page make three pages. The second skips two products and so starts
    // with the third, 1203.
    QTest::newRow("two per page, middle page")
        << fixture << "?per_page=2&page=2" << 2 << QList<int>{1203, 1204} << QByteArray("6")
        << QByteArray("3");
    // Six divided by four is rounded up to two pages, and the second holds the two that are left.
    QTest::newRow("four per page, short last page")
        << fixture << "?per_page=4&page=2" << 2 << QList<int>{1205, 1206} << QByteArray("6")
        << QByteArray("2");
    // Page ten skips nine times one hundred products. A generated product's id is 100000 plus its
    // position counted from zero, so the 901st product is 100900.
    QTest::newRow("inflated to 1000, tenth page starts at product 901")
        << QByteArray(R"({"products": 1000})") << "?per_page=100&page=10&lang=ko" << 100
        << QList<int>{100000 + 900} << QByteArray("1000") << QByteArray("10");
    // One product beyond a full thousand needs a page of its own: 1001 at a hundred per page gives
    // eleven, and the last holds only position 1000, id 101000.
    QTest::newRow("inflated to 1001: eleven pages")
        << QByteArray(R"({"products": 1001})") << "?per_page=100&page=11" << 1 << QList<int>{100000 + 1000}
        << QByteArray("1001") << QByteArray("11");
    // Shrinking cuts from the end, so the first three fixture products remain.
    QTest::newRow("shrunk to 3") << QByteArray(R"({"products": 3})") << "?per_page=100" << 3
                                 << QList<int>{1201, 1202, 1203} << QByteArray("3") << QByteArray("1");
    // WordPress declares zero pages for an empty result and still answers page 1.
    QTest::newRow("empty store") << QByteArray(R"({"products": 0})") << "?per_page=100&page=1" << 0
                                 << QList<int>{} << QByteArray("0") << QByteArray("0");
}

void TstDevStore::pagesAndHeaders() {
    QFETCH(QByteArray, storeControl);
    QFETCH(QString, query);
    QFETCH(int, count);
    QFETCH(QList<int>, firstIds);
    QFETCH(QByteArray, total);
    QFETCH(QByteArray, totalPages);

    QVERIFY(setStore(storeControl));
    const HttpAnswer page = listing(query);
    QVERIFY(page.finished);
    QCOMPARE(page.status, 200);
    QVERIFY2(page.contentType.startsWith("application/json"), page.contentType.constData());
    // Holds for the empty store as well: no products means an empty array, not null and not an
    // object.
    QVERIFY(page.document().isArray());
    const QList<int> ids = idsOf(page.array());
    QCOMPARE(ids.size(), count);
    // Compares as many ids as the row lists. For the empty store both sides are empty lists.
    QCOMPARE(ids.mid(0, firstIds.size()), firstIds);
    // Both totals describe the whole store and not the page at hand; a client needs them to know
    // how many pages to ask for.
    QCOMPARE(page.header("x-wp-total"), total);
    QCOMPARE(page.header("x-wp-totalpages"), totalPages);
}

void TstDevStore::pagesJoinWithoutGapsOrRepeats() {
    // 250 is no multiple of the page size, so the loop meets two full pages and one of fifty.
    QVERIFY(setStore(R"({"products": 250})"));
    QList<int> ids;
    QSet<QString> slugs;
    for (int page = 1; page <= 3; ++page) {
        const HttpAnswer answer = listing(QStringLiteral("?per_page=100&page=%1&lang=es").arg(page));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.array().size(), page < 3 ? 100 : 50);
        ids += idsOf(answer.array());
        for (const QJsonValue &product : answer.array())
            slugs.insert(product[QLatin1String("slug")].toString());
    }
    // Growing the store keeps the fixture products in front and puts the generated ones after
    // them.
    QCOMPARE(ids.mid(0, fixtureIds.size()), fixtureIds);
    // The page sizes already add up to 250, so 250 different ids mean that no product came twice.
    // The slugs are checked too, since generated products could have distinct ids and still share
    // a slug.
    QCOMPARE(QSet<int>(ids.cbegin(), ids.cend()).size(), 250);
    QCOMPARE(slugs.size(), 250);
}

void TstDevStore::refusesQueryLikeWordPress_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("code");

    // One above the limit; other cases use 100 itself and are answered.
    QTest::newRow("per_page above 100") << "?per_page=101"
                                        << "rest_invalid_param";
    QTest::newRow("per_page 0") << "?per_page=0"
                                << "rest_invalid_param";
    // A word must be refused and not quietly replaced by the default page size.
    QTest::newRow("per_page not a number") << "?per_page=all"
                                           << "rest_invalid_param";
    QTest::newRow("page 0") << "?page=0"
                            << "rest_invalid_param";
    // Two per page gives three pages, so page four is the first that does not exist. It has a code
    // of its own because the number is valid in itself and merely too high for this store.
    QTest::newRow("page past the last") << "?per_page=2&page=4"
                                        << "rest_post_invalid_page_number";
}

void TstDevStore::refusesQueryLikeWordPress() {
    QFETCH(QString, query);
    QFETCH(QString, code);

    const HttpAnswer answer = listing(query);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.document().object().value("code").toString(), code);
}

void TstDevStore::productsCarryWhatThePriceListReads() {
    const HttpAnswer answer = listing(QStringLiteral("?per_page=100&lang=en"));
    QCOMPARE(answer.status, 200);
    // Permalinks have to lead back to this server, whose port differs from run to run, so the
    // prefix is taken from the harness.
    const QString productBase = m_harness.baseUrl().toString() + QStringLiteral("/product/");

    QSet<QString> categorySlugs;
    for (const QJsonValue &value : answer.array()) {
        const QJsonObject product = value.toObject();
        // Serves as the failure message, so a failed check in the loop names its product.
        const QString id = QString::number(product["id"].toInt());
        QVERIFY2(product["id"].toInt() > 0, qPrintable(id));
        QVERIFY2(!product["name"].toString().isEmpty(), qPrintable(id));
        QVERIFY2(!product["slug"].toString().isEmpty(), qPrintable(id));
        QVERIFY2(product["permalink"].toString().startsWith(productBase), qPrintable(id));
        QVERIFY2(product["short_description"].toString().startsWith("<p>"), qPrintable(id));
        const QString description = product["description"].toString();
        // The sample texts must contain paragraphs, lists and tables, or code that renders
        // descriptions would not meet those elements here.
        for (const char *tag : {"<p>", "<ul>", "<li>", "<table>", "<th>", "<td>"})
            QVERIFY2(description.contains(QLatin1String(tag)), qPrintable(id + ' ' + tag));
        // Tests the type and not the value: an absent field would read as false and pass
        // unnoticed.
        QVERIFY2(product["is_purchasable"].isBool() && product["is_in_stock"].isBool(), qPrintable(id));

        const QJsonObject prices = product["prices"].toObject();
        bool whole = false;
        // The price is a string holding a whole number of minor units. The conversion runs before
        // the flag is read, since && evaluates its left side first. "29.99" would leave the flag
        // false and fail.
        QVERIFY2(prices["price"].toString().toLongLong(&whole) > 0 && whole, qPrintable(id));
        QCOMPARE(prices["currency_code"].toString(), QStringLiteral("USD"));
        // The fallback of -1 makes an absent field show up as -1 and not as a plausible 0.
        QCOMPARE(prices["currency_minor_unit"].toInt(-1), 2);

        const QJsonArray categories = product["categories"].toArray();
        QVERIFY2(!categories.isEmpty(), qPrintable(id));
        for (const QJsonValue &category : categories)
            categorySlugs.insert(category["slug"].toString());
    }
    // One category per service kind the price list groups by.
    QCOMPARE(categorySlugs, (QSet<QString>{"squad-carry", "fun-challenges", "companions"}));

    // A sale shows in minor units, with the regular price next to it, and one
    // package is sold out while still purchasable in principle.
    const QJsonArray products = answer.array();
    // With two minor digits, 2999 stands for 29.99 USD, against a regular price of 34.99. The
    // checks go by position, so reordering the fixture products breaks them.
    const QJsonObject onSale = products.at(0)["prices"].toObject();
    QCOMPARE(onSale["price"].toString(), QStringLiteral("2999"));
    QCOMPARE(onSale["regular_price"].toString(), QStringLiteral("3499"));
    QCOMPARE(products.at(0)["on_sale"].toBool(), true);
    // Being in stock and being purchasable are separate flags. The fifth product holds them at
    // different values, so code that mixes them up can be caught.
    QCOMPARE(products.at(4)["is_in_stock"].toBool(), false);
    QCOMPARE(products.at(4)["is_purchasable"].toBool(), true);
}

void TstDevStore::languageVariants_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("category");
    // Empty for the English copy and lang with its code for the translations, so a link opens in
    // the language of the text it came with.
    QTest::addColumn<QString>("permalinkQuery");

    QTest::newRow("no lang") << "" << english << "Squad carry"
                             << "";
    QTest::newRow("en") << "&lang=en" << english << "Squad carry"
                        << "";
    QTest::newRow("zh-hans") << "&lang=zh-hans"
                             << "小队突袭护航 — 三角前线（PC）"
                             << "小队护航"
                             << "lang=zh-hans";
    QTest::newRow("zh-hant") << "&lang=zh-hant"
                             << "小隊突襲護航 — 三角前線（PC）"
                             << "小隊護航"
                             << "lang=zh-hant";
    QTest::newRow("es") << "&lang=es"
                        << "Carry de incursión en escuadrón — Delta Frontier (PC)"
                        << "Carry en escuadrón"
                        << "lang=es";
    QTest::newRow("ja") << "&lang=ja"
                        << "スクワッド・レイドキャリー — デルタフロンティア（PC）"
                        << "スクワッドキャリー"
                        << "lang=ja";
    QTest::newRow("ko") << "&lang=ko"
                        << "스쿼드 레이드 캐리 — 델타 프론티어 (PC)"
                        << "스쿼드 캐리"
                        << "lang=ko";
    QTest::newRow("ms") << "&lang=ms"
                        << "Carry Serbuan Skuad — Delta Frontier (PC)"
                        << "Carry skuad"
                        << "lang=ms";
    // The website has no Russian copy: Russian readers get the English
    // products, which the client translates from its own table.
    QTest::newRow("ru gets English copy") << "&lang=ru" << english << "Squad carry"
                                          << "";
    // An unsupported language is not an error: the answer is still a 200, with the English texts
    // and a plain link.
    QTest::newRow("unknown lang gets English copy") << "&lang=de" << english << "Squad carry"
                                                    << "";
}

void TstDevStore::languageVariants() {
    QFETCH(QString, query);
    QFETCH(QString, name);
    QFETCH(QString, category);
    QFETCH(QString, permalinkQuery);

    // The rows begin with an ampersand because they are appended to a query that already exists.
    const HttpAnswer answer = listing(QStringLiteral("?per_page=100") + query);
    QCOMPARE(answer.status, 200);
    const QJsonObject product = answer.array().at(0).toObject();
    QCOMPARE(product["name"].toString(), name);
    // If any step of this chain is absent the result is an empty string, which matches no row, so
    // no separate checks are needed.
    QCOMPARE(product["categories"][0]["name"].toString(), category);
    QCOMPARE(QUrl(product["permalink"].toString()).query(), permalinkQuery);
    // Each language's description is its own copy, not the English one.
    const QString description = product["description"].toString();
    // Compares two truth values: English rows must contain the English table cell, and the others
    // must not.
    QCOMPARE(description.contains(QLatin1String("<td>Squad Raid Carry</td>")), name == english);
}

// --- POST /dev/store -------------------------------------------------------------

void TstDevStore::failureControl_data() {
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<int>("status");
    // Names the kind of body to expect: a JSON object, text that does not parse, or nothing at
    // all.
    QTest::addColumn<QString>("shape");

    QTest::newRow("status500") << QByteArray("status500") << 500 << "object";
    // The status claims success, so a client can notice this failure only by parsing the body.
    QTest::newRow("notJson") << QByteArray("notJson") << 200 << "not JSON";
    // Valid JSON with a success status, but an object where the listing is normally an array.
    QTest::newRow("object") << QByteArray("object") << 200 << "object";
    QTest::newRow("redirect") << QByteArray("redirect") << 302 << "empty";
}

void TstDevStore::failureControl() {
    QFETCH(QByteArray, failure);
    QFETCH(int, status);
    QFETCH(QString, shape);

    // The pieces join to a body such as {"failure": "status500"}.
    const HttpAnswer set =
        m_harness.send("POST", QStringLiteral("/dev/store"), R"({"failure": ")" + failure + R"("})");
    QCOMPARE(set.status, 200);
    QCOMPARE(set.document()["store"]["failure"].toString(), QString::fromLatin1(failure));

    // Every page fails alike, whatever the query.
    for (const QString &query : {QStringLiteral("?per_page=100&page=1&lang=en"), QStringLiteral("?page=2")}) {
        // At the default size the six products fit on one page, so page=2 lies beyond the end.
        // Getting the chosen failure there shows that it takes effect before the query is checked.
        const HttpAnswer answer = listing(query);
        QCOMPARE(answer.status, status);
        const QJsonDocument document = answer.document();
        if (shape == QLatin1String("object"))
            QVERIFY(document.isObject());
        else if (shape == QLatin1String("not JSON"))
            QVERIFY(document.isNull() && !answer.body.isEmpty());
        else
            QVERIFY(answer.body.isEmpty());
    }
    // The target is an absolute address on this same server, so a client that follows the redirect
    // stays on it.
    if (failure == "redirect")
        QVERIFY(listing({}).header("Location").startsWith(m_harness.baseUrl().toEncoded() + '/'));

    // Null removes the failure. The listing has to recover at once, without a reset or a restart.
    QVERIFY(setStore(R"({"failure": null})"));
    const HttpAnswer healthy = listing(QStringLiteral("?per_page=100"));
    QCOMPARE(healthy.status, 200);
    QCOMPARE(idsOf(healthy.array()), fixtureIds);
}

void TstDevStore::storeControlRejectsBadBody_data() {
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("not JSON") << QByteArray("failure=status500");
    QTest::newRow("array") << QByteArray(R"(["status500"])");
    QTest::newRow("unknown failure") << QByteArray(R"({"failure": "timeout"})");
    QTest::newRow("failure as number") << QByteArray(R"({"failure": 500})");
    QTest::newRow("negative count") << QByteArray(R"({"products": -1})");
    // One above the limit; the delay row with 60001 does the same for its own limit.
    QTest::newRow("count too large") << QByteArray(R"({"products": 10001})");
    QTest::newRow("fractional count") << QByteArray(R"({"products": 2.5})");
    QTest::newRow("count as string") << QByteArray(R"({"products": "10"})");
    // A misspelt name is refused, or a test script would believe that it had resized the store.
    QTest::newRow("unknown field") << QByteArray(R"({"product": 10})");
    QTest::newRow("negative delay") << QByteArray(R"({"delayMs": -1})");
    QTest::newRow("delay too long") << QByteArray(R"({"delayMs": 60001})");
    QTest::newRow("fractional delay") << QByteArray(R"({"delayMs": 2.5})");
    QTest::newRow("delay as string") << QByteArray(R"({"delayMs": "100"})");
    // For a delay, none is written as 0. Null is how a failure is switched off, and it is not
    // accepted here.
    QTest::newRow("delay null") << QByteArray(R"({"delayMs": null})");
    // A valid field next to an invalid one must not be applied either.
    QTest::newRow("valid failure, bad count") << QByteArray(R"({"failure": "status500", "products": -1})");
    // The mixed rows differ in which field is the valid one, so an early write of any of the three
    // settings would show in the checks that follow.
    QTest::newRow("valid count, bad failure") << QByteArray(R"({"products": 20, "failure": "broken"})");
    QTest::newRow("valid delay, bad count") << QByteArray(R"({"delayMs": 60000, "products": -1})");
}

void TstDevStore::storeControlRejectsBadBody() {
    QFETCH(QByteArray, body);

    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/store"), body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.document()["error"].toString(), QStringLiteral("INVALID_REQUEST"));

    // An empty body changes nothing and answers the settings as they are.
    QCOMPARE(storeSettings(), defaultStore);
    const HttpAnswer page = listing(QStringLiteral("?per_page=100"));
    QCOMPARE(page.status, 200);
    QCOMPARE(idsOf(page.array()), fixtureIds);
}

void TstDevStore::resetRestoresHealthyFixtureStore() {
    // Moves all three settings away from their defaults, so a reset that forgot one would be
    // noticed.
    QVERIFY(setStore(R"({"failure": "status500", "products": 700, "delayMs": 60000})"));
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);

    QCOMPARE(storeSettings(), defaultStore);
    const HttpAnswer page = listing(QStringLiteral("?per_page=100"));
    QCOMPARE(page.status, 200);
    QCOMPARE(idsOf(page.array()), fixtureIds);
    // The header must follow the reset as well and give 6, not the 700 set above.
    QCOMPARE(page.header("x-wp-total"), QByteArray("6"));
}

// --- Website pages ---------------------------------------------------------------

void TstDevStore::websitePages_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("desktop sign-in approval") << "/desktop-auth/"
                                              << "Approve desktop sign-in";
    QTest::newRow("voice lobby") << "/voice-lobby/"
                                 << "Voice lobby";
}

void TstDevStore::websitePages() {
    QFETCH(QString, path);
    QFETCH(QString, title);

    const HttpAnswer page = m_harness.send("GET", path);
    QCOMPARE(page.status, 200);
    QVERIFY2(page.contentType.startsWith("text/html"), page.contentType.constData());
    // Looks for the complete heading element, so the title turning up elsewhere in the page is not
    // enough.
    QVERIFY2(page.body.contains("<h1>" + title.toUtf8() + "</h1>"), page.body.constData());

    // Dropping the last character removes the slash: /voice-lobby/ becomes /voice-lobby. The
    // redirect is seen as a 301 and not followed, and its target is the path alone, without a
    // host.
    const HttpAnswer bare = m_harness.send("GET", path.chopped(1));
    QCOMPARE(bare.status, 301);
    QCOMPARE(bare.header("Location"), path.toUtf8());
}

// --- The Host's catalog fetch against this store ----------------------------------

void TstDevStore::catalogFetchJoinsAllPagesInOrder() {
    // Three pages at a hundred each, the last half full, so a fetcher that stopped after the first
    // page would come up short.
    QVERIFY(setStore(R"({"products": 250})"));
    QList<int> expected;
    // Pages through the listing by hand to get the reference. It asks for zh-hans, while the
    // fetcher is given zh-CN and has to translate that itself.
    for (int page = 1; page <= 3; ++page)
        expected += idsOf(listing(QStringLiteral("?per_page=100&page=%1&lang=zh-hans").arg(page)).array());
    QCOMPARE(expected.size(), 250);

    quolm::brand::CatalogFetcher fetcher(m_harness.baseUrl());
    QString text;
    try {
        // Waits for the asynchronous fetch to finish. A Failure is caught here so that its code
        // appears in the test's message.
        text = quolm::test::awaitTask(fetcher.fetch(QStringLiteral("zh-CN")));
    } catch (const quolm::Failure &failure) {
        QFAIL(qPrintable(QStringLiteral("fetch failed with ") + failure.code()));
    }
    const QJsonObject catalog = QJsonDocument::fromJson(text.toUtf8()).object();
    QCOMPARE(catalog["locale"].toString(), QStringLiteral("zh-CN"));
    const QJsonArray items = catalog["items"].toArray();
    // Comparing whole lists checks completeness and order together: a lost, doubled or swapped
    // page fails.
    QCOMPARE(idsOf(items), expected);
    // The ids do not depend on the language, so the name is what shows that the fetcher asked for
    // the Chinese copy.
    QCOMPARE(items.at(0)["name"].toString(), QStringLiteral("小队突袭护航 — 三角前线（PC）"));
}

// The fetcher and the in-process server need a running application object but no display, which
// this main function provides.
QTEST_GUILESS_MAIN(TstDevStore)
#include "tst_devstore.moc"
