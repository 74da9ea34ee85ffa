// The core API's catalog for a client without the Host: the store's products
// as core API items per UI language, its size and delay shared with the
// store listing through /dev/store, and the faults /dev/faults plans for it.
#include "CoreCatalogItem.h"
#include "DevServerHarness.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>

using quolm::devserver::CoreCatalogItem;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// Most tests here drive a live dev server over HTTP through m_harness; itemFromStoreProduct()
// instead calls the conversion directly with a hand-made product. init() starts a server before
// each test and cleanup() ends it, so sizes, delays and faults set by one test do not reach the
// next. Expected values come from two sources: literals for the six built-in products, and the
// store listing that wholeListing() reads back, which is matched with the catalog by position. The
// server runs on the test's own thread, which decides how the delay test at the end has to send
// its requests.
const QList<int> fixtureIds{1201, 1202, 1203, 1204, 1205, 1206};
const QString catalogPath = QStringLiteral("/api/v1/catalog");
const QString listingPath = QStringLiteral("/wp-json/wc/store/v1/products");

// Names no products, so the six ids the tests expect are not supplied by this text.
const QByteArray demoFixture = R"({"account": {}, "orders": [],
    "voice": {"signerConfigured": true, "coordinatorConfigured": true}})";

// The members every item has, and no other: the store's price block and
// stock flags are replaced by the core API's own fields.
const QStringList itemKeys{"categories",        "currency", "description", "id",         "kind",
                           "minorUnit",         "name",     "permalink",   "priceMinor", "purchasable",
                           "short_description", "slug"};

// Order and duplicates are kept, so comparing the result with fixtureIds checks the sequence as
// well as the set. An id that is missing or not a number becomes 0 and makes such a comparison
// fail.
QList<int> idsOf(const QJsonArray &products) {
    QList<int> ids;
    for (const QJsonValue &product : products)
        ids.append(product[QLatin1String("id")].toInt());
    return ids;
}

// An id that is not found gives an empty object. Reading a member of it yields an undefined value,
// so callers fail on their next check instead of crashing.
QJsonObject byId(const QJsonArray &products, int id) {
    for (const QJsonValue &product : products) {
        if (product[QLatin1String("id")].toInt() == id)
            return product.toObject();
    }
    return {};
}

QByteArray compact(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A listing page is an array, a catalog an object holding one.
qsizetype productCount(const QByteArray &body) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A body that is not JSON parses to a null document, which is no array and has no "items", so
    // it counts as 0 products.
    return document.isArray() ? document.array().size() : document[QLatin1String("items")].toArray().size();
}

} // namespace

// QtTest runs a slot once for each row of its _data function, with init() and cleanup() around
// every run. Each row therefore has a server of its own, and rows may change the store without
// restoring it.
class TstDevCatalog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // GET /api/v1/catalog
    void answerHasTheCoreApiShape();
    void copyFollowsTheLocale_data();
    void copyFollowsTheLocale();
    void pricesKindsAndPurchasable_data();
    void pricesKindsAndPurchasable();
    void sizeFollowsTheStore_data();
    void sizeFollowsTheStore();
    void refusesLocalesOutsideTheEight_data();
    void refusesLocalesOutsideTheEight();
    void answersWhateverTheAuthorization_data();
    void answersWhateverTheAuthorization();
    void updatedAtIsTheServerStart();

    // A store product as a core API item
    void itemFromStoreProduct_data();
    void itemFromStoreProduct();

    // Faults and delays
    void plannedFaultFailsTheCatalog_data();
    void plannedFaultFailsTheCatalog();
    void storeDelayHoldsTheAnswer_data();
    void storeDelayHoldsTheAnswer();

private:
    // The query is appended as it stands, so it must bring its own "?"; an empty string asks
    // without any parameter.
    HttpAnswer catalog(const QString &query) { return m_harness.send("GET", catalogPath + query); }
    // An error answer has no "items" and gives an empty array, so a caller must check the ids or
    // the size to notice the failure.
    QJsonArray items(const QString &query) { return catalog(query).json()[QLatin1String("items")].toArray(); }
    // Every page of the store listing in lang, joined.
    QJsonArray wholeListing(const QString &lang) {
        // The language is a ready-made query fragment with its ampersand, such as "&lang=ja", or
        // empty for the store's default language.
        QJsonArray products;
        for (int page = 1;; ++page) {
            const HttpAnswer answer = m_harness.send(
                "GET", listingPath + QStringLiteral("?per_page=100&page=%1%2").arg(page).arg(lang));
            for (const QJsonValue &product : answer.array())
                products.append(product);
            // The page count comes from the listing's own header: for 250 products over three
            // pages the loop joins 100, 100 and 50 and stops at page 3. A missing header reads as
            // 0 and ends the loop after the first page. A failed page ends it too, with a short
            // list that the callers' id comparison exposes.
            if (answer.status != 200 || page >= answer.header("x-wp-totalpages").toInt())
                return products;
        }
    }
    // Only the status is passed on. A test that needs the settings echoed in the answer, as
    // storeDelayHoldsTheAnswer() does, sends its own request.
    bool setStore(const QByteArray &body) {
        return m_harness.send("POST", QStringLiteral("/dev/store"), body).status == 200;
    }

    // Holds the server of the running test. It can be reset and started again within a test, as
    // updatedAtIsTheServerStart() does.
    DevServerHarness m_harness;
};

// When this check fails, QtTest does not run the test function itself, so the tests can take a
// running server for granted.
void TstDevCatalog::init() {
    QString error;
    QVERIFY2(m_harness.start(demoFixture, &error), qPrintable(error));
}

// QtTest calls this after a failed test too, so the next one does not inherit a changed store or a
// fault nobody consumed.
void TstDevCatalog::cleanup() {
    m_harness.reset();
}

// --- GET /api/v1/catalog -----------------------------------------------------------

void TstDevCatalog::answerHasTheCoreApiShape() {
    const HttpAnswer answer = catalog(QStringLiteral("?locale=en"));
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, 200);
    QVERIFY2(answer.contentType.startsWith("application/json"), answer.contentType.constData());
    const QJsonObject body = answer.json();
    // keys() returns the names sorted, so expected lists must be in alphabetical order. Comparing
    // the whole list makes an additional member fail just as a missing one does.
    QCOMPARE(body.keys(), (QStringList{"items", "updatedAt"}));
    QVERIFY(body["updatedAt"].isString());

    const QJsonArray products = body["items"].toArray();
    QCOMPARE(idsOf(products), fixtureIds);
    for (const QJsonValue &product : products) {
        const QJsonObject item = product.toObject();
        QCOMPARE(item.keys(), itemKeys);
        // at(0) of an empty array is undefined, so this also demands at least one category for
        // each product.
        QVERIFY2(item["categories"].toArray().at(0)["slug"].isString(), qPrintable(item["slug"].toString()));
    }
}

// storeLang is the fragment for wholeListing(), and permalinkQuery is the query expected on each
// product link. Both are empty where the English copy is served, which is the case for "en", for
// no locale and for "ru".
void TstDevCatalog::copyFollowsTheLocale_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("storeLang");
    QTest::addColumn<QString>("consoleName");
    QTest::addColumn<QString>("permalinkQuery");

    const QString english = QStringLiteral("Squad Raid Carry — Delta Frontier (Console)");
    QTest::newRow("en") << "?locale=en"
                        << "" << english << "";
    QTest::newRow("no locale is English") << ""
                                          << "" << english << "";
    QTest::newRow("zh-CN") << "?locale=zh-CN"
                           << "&lang=zh-hans"
                           << "小队突袭护航 — 三角前线（主机）"
                           << "lang=zh-hans";
    QTest::newRow("zh-TW") << "?locale=zh-TW"
                           << "&lang=zh-hant"
                           << "小隊突襲護航 — 三角前線（主機）"
                           << "lang=zh-hant";
    // The website has no Russian copy: the client translates the English one.
    QTest::newRow("ru gets English copy") << "?locale=ru"
                                          << "" << english << "";
    QTest::newRow("es") << "?locale=es"
                        << "&lang=es"
                        << "Carry de incursión en escuadrón — Delta Frontier (Consola)"
                        << "lang=es";
    QTest::newRow("ja") << "?locale=ja"
                        << "&lang=ja"
                        << "スクワッド・レイドキャリー — デルタフロンティア（コンソール）"
                        << "lang=ja";
    QTest::newRow("ko") << "?locale=ko"
                        << "&lang=ko"
                        << "스쿼드 레이드 캐리 — 델타 프론티어 (콘솔)"
                        << "lang=ko";
    QTest::newRow("ms") << "?locale=ms"
                        << "&lang=ms"
                        << "Carry Serbuan Skuad — Delta Frontier (Konsol)"
                        << "lang=ms";
}

void TstDevCatalog::copyFollowsTheLocale() {
    QFETCH(QString, query);
    QFETCH(QString, storeLang);
    QFETCH(QString, consoleName);
    QFETCH(QString, permalinkQuery);

    const QJsonArray products = items(query);
    QCOMPARE(idsOf(products), fixtureIds);
    // The comparison with the listing further down would also pass if catalog and listing were
    // both in the same wrong language. This literal name rules that out.
    QCOMPARE(byId(products, 1206)["name"].toString(), consoleName);

    // Each item carries the store's own copy, link and categories in the
    // store language the UI language maps to.
    const QJsonArray listing = wholeListing(storeLang);
    QCOMPARE(idsOf(listing), fixtureIds);
    // Pairing by index is sound because both id lists were just found equal to fixtureIds.
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QJsonObject item = products.at(i).toObject();
        const QJsonObject product = listing.at(i).toObject();
        const QByteArray id = QByteArray::number(item["id"].toInt());
        // Values are compared as whole JSON values, so for "categories" every field of every entry
        // has to match. A failure names the item and the member, for example "1203 slug".
        for (const char *key :
             {"name", "description", "short_description", "permalink", "slug", "categories"})
            QVERIFY2(item[QLatin1String(key)] == product[QLatin1String(key)], id + ' ' + key);
        const QUrl permalink(item["permalink"].toString());
        // The links must lead to the local server. Only the host is compared and not the port.
        QCOMPARE(permalink.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(permalink.path(), QStringLiteral("/product/%1/").arg(item["slug"].toString()));
        QCOMPARE(permalink.query(), permalinkQuery);
    }
}

// Amounts are whole minor units: 2999 with the minorUnit of 2 checked below means 29.99 USD.
void TstDevCatalog::pricesKindsAndPurchasable_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("priceMinor");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("purchasable");

    // The raid carry is on sale: its sale price is the price.
    QTest::newRow("1201 raid carry, on sale") << 1201 << qint64(2999) << "carry" << true;
    QTest::newRow("1202 extraction streak") << 1202 << qint64(5999) << "carry" << true;
    QTest::newRow("1203 loot challenge") << 1203 << qint64(1999) << "fun" << true;
    QTest::newRow("1204 companion duo") << 1204 << qint64(1200) << "companion" << true;
    // Purchasable in principle, but sold out.
    QTest::newRow("1205 pro companions, sold out") << 1205 << qint64(1800) << "companion" << false;
    QTest::newRow("1206 console raid carry") << 1206 << qint64(3999) << "carry" << true;
}

void TstDevCatalog::pricesKindsAndPurchasable() {
    QFETCH(int, id);
    QFETCH(qint64, priceMinor);
    QFETCH(QString, kind);
    QFETCH(bool, purchasable);

    // Prices, kinds and stock are the same in every language.
    for (const QString &locale : {QStringLiteral("en"), QStringLiteral("ja")}) {
        const QJsonObject item = byId(items(QStringLiteral("?locale=") + locale), id);
        // byId() returns an empty object for an absent product. Checking that first reports the
        // locale at fault instead of a puzzling price of 0.
        QVERIFY2(!item.isEmpty(), qPrintable(locale));
        // The store sends prices as strings. toInteger() would turn a string into 0, so the type
        // is checked before the value.
        QVERIFY2(item["priceMinor"].isDouble(), qPrintable(locale));
        QCOMPARE(item["priceMinor"].toInteger(), priceMinor);
        QVERIFY(item["minorUnit"].isDouble());
        QCOMPARE(item["minorUnit"].toInt(), 2);
        QCOMPARE(item["currency"].toString(), QStringLiteral("USD"));
        QCOMPARE(item["kind"].toString(), kind);
        // Compared as a JSON value because toBool() would read a missing member as false, which is
        // just what the sold-out product expects.
        QCOMPARE(item["purchasable"], QJsonValue(purchasable));
    }
}

// The bodies go to /dev/store unchanged. A null for "products" stands for the fixture's own six.
void TstDevCatalog::sizeFollowsTheStore_data() {
    QTest::addColumn<QByteArray>("storeControl");
    QTest::addColumn<int>("size");

    QTest::newRow("fixture") << QByteArray(R"({"products": null})") << 6;
    QTest::newRow("shrunk to 3") << QByteArray(R"({"products": 3})") << 3;
    QTest::newRow("empty store") << QByteArray(R"({"products": 0})") << 0;
    QTest::newRow("stretched to 250") << QByteArray(R"({"products": 250})") << 250;
    // Past the ten pages the Host reads: the core API answers in one piece.
    QTest::newRow("stretched to 1500") << QByteArray(R"({"products": 1500})") << 1500;
    QTest::newRow("the most /dev/store sets") << QByteArray(R"({"products": 10000})") << 10000;
}

void TstDevCatalog::sizeFollowsTheStore() {
    QFETCH(QByteArray, storeControl);
    QFETCH(int, size);

    // The size is set through the store's control and read through the core API, so this fails if
    // the two do not share it.
    QVERIFY(setStore(storeControl));
    const HttpAnswer answer = catalog(QStringLiteral("?locale=ko"));
    QCOMPARE(answer.status, 200);
    const QJsonArray products = answer.json()["items"].toArray();
    QCOMPARE(products.size(), size);

    // The very products of the store listing, variants included, in its order.
    const QJsonArray listing = wholeListing(QStringLiteral("&lang=ko"));
    // Equal id lists also mean equal lengths, which the loop below relies on when it indexes both
    // arrays with i. In the largest row the listing is put together from 100 pages of 100.
    QCOMPARE(idsOf(products), idsOf(listing));
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QJsonObject item = products.at(i).toObject();
        const QJsonObject product = listing.at(i).toObject();
        QCOMPARE(item["slug"], product["slug"]);
        QCOMPARE(item["name"], product["name"]);
        // The store has the amount as a decimal string inside "prices" and the catalog has it as a
        // number, so both are brought to 64-bit integers for the comparison.
        QCOMPARE(item["priceMinor"].toInteger(), product["prices"]["price"].toString().toLongLong());
    }
}

// Matching is exact: case, region and surrounding blanks all count. "?locale=" is refused although
// leaving the parameter out means English, so an empty value must not be treated as an absent one.
// "%20en" reaches the server as "en" with a space before it.
void TstDevCatalog::refusesLocalesOutsideTheEight_data() {
    QTest::addColumn<QString>("query");

    QTest::newRow("another language") << "?locale=de";
    QTest::newRow("upper case") << "?locale=EN";
    QTest::newRow("lower-case region") << "?locale=zh-cn";
    QTest::newRow("the store's own code") << "?locale=zh-hans";
    QTest::newRow("language without region") << "?locale=zh";
    QTest::newRow("a region the UI lacks") << "?locale=en-US";
    QTest::newRow("empty") << "?locale=";
    QTest::newRow("padded") << "?locale=%20en";
}

void TstDevCatalog::refusesLocalesOutsideTheEight() {
    QFETCH(QString, query);

    const HttpAnswer answer = catalog(query);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("INVALID_LOCALE"));
    // A refusal must not carry products along, or a client that ignores the status would show
    // them.
    QVERIFY(!answer.json().contains(QLatin1String("items")));
}

// Neither row is a valid sign-in: the catalog is expected to be public and to ignore a bad token
// instead of answering 401.
void TstDevCatalog::answersWhateverTheAuthorization_data() {
    QTest::addColumn<QString>("token");

    QTest::newRow("no token") << QString();
    QTest::newRow("a token the server never issued") << QStringLiteral("not-a-token");
}

void TstDevCatalog::answersWhateverTheAuthorization() {
    QFETCH(QString, token);

    const HttpAnswer answer =
        m_harness.sendWithToken("GET", catalogPath + QStringLiteral("?locale=es"), token);
    QCOMPARE(answer.status, 200);
    // Bodies can be compared byte for byte because updatedAt does not change between two answers
    // of one server. A time taken for each answer would make this fail now and then.
    QCOMPARE(answer.body, catalog(QStringLiteral("?locale=es")).body);
}

void TstDevCatalog::updatedAtIsTheServerStart() {
    // A server of this test's own, so the moment it starts is known.
    m_harness.reset();
    // The start is enclosed between two clock readings, and updatedAt has to lie within them, both
    // ends included. This needs millisecond precision: a start at 12:00:00.730 reported as
    // 12:00:00 would fall before the first reading.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QString error;
    QVERIFY2(m_harness.start(demoFixture, &error), qPrintable(error));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const QString updatedAt = catalog(QStringLiteral("?locale=en")).json()["updatedAt"].toString();
    // The trailing Z marks the text as UTC. Without it the parser would take local time, and the
    // range check would depend on the machine's time zone.
    QVERIFY2(updatedAt.endsWith(QLatin1Char('Z')), qPrintable(updatedAt));
    const QDateTime moment = QDateTime::fromString(updatedAt, Qt::ISODate);
    QVERIFY2(moment.isValid(), qPrintable(updatedAt));
    QVERIFY2(moment.toMSecsSinceEpoch() >= before && moment.toMSecsSinceEpoch() <= after,
             qPrintable(updatedAt));

    // The same moment in every language, whatever the store does, until the
    // server starts again: not the moment of the answer, which has moved on
    // by the millisecond the answer names.
    QTest::qWait(5);
    // Changing the store and then resetting the world are the two events most likely to move the
    // time, so the value is read again after each, in other languages.
    QVERIFY(setStore(R"({"products": 40})"));
    QCOMPARE(catalog(QStringLiteral("?locale=zh-TW")).json()["updatedAt"].toString(), updatedAt);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);
    QCOMPARE(catalog(QStringLiteral("?locale=ms")).json()["updatedAt"].toString(), updatedAt);
}

// --- A store product as a core API item ----------------------------------------------

void TstDevCatalog::itemFromStoreProduct_data() {
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<bool>("isPurchasable");
    QTest::addColumn<bool>("isInStock");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("purchasable");

    // The first four rows go through every combination of the two stock flags; "purchasable" is
    // true only when both are.
    QTest::newRow("carry, orderable") << QStringList{"squad-carry"} << true << true << "2999"
                                      << "carry" << true;
    QTest::newRow("not purchasable, in stock") << QStringList{"squad-carry"} << false << true << "2999"
                                               << "carry" << false;
    QTest::newRow("purchasable, out of stock") << QStringList{"companions"} << true << false << "1800"
                                               << "companion" << false;
    QTest::newRow("neither") << QStringList{"fun-challenges"} << false << false << "1999"
                             << "fun" << false;
    // Categories are taken in order: "featured" names no kind and is passed over, "fun-challenges"
    // gives "fun", and "companions" no longer matters. The price "0" also shows that a free
    // product stays orderable.
    QTest::newRow("first category naming a kind wins")
        << QStringList{"featured", "fun-challenges", "companions"} << true << true << "0"
        << "fun" << true;
    // This row and the next expect "carry" as the fallback when no category decides the kind.
    QTest::newRow("no category naming a kind") << QStringList{"featured"} << true << true << "1"
                                               << "carry" << true;
    QTest::newRow("no category at all") << QStringList{} << true << true << "1"
                                        << "carry" << true;
    // The largest amount every JSON reader keeps exact.
    QTest::newRow("largest safe price") << QStringList{"squad-carry"} << true << true << "9007199254740991"
                                        << "carry" << true;
}

void TstDevCatalog::itemFromStoreProduct() {
    QFETCH(QStringList, categories);
    QFETCH(bool, isPurchasable);
    QFETCH(bool, isInStock);
    QFETCH(QString, price);
    QFETCH(QString, kind);
    QFETCH(bool, purchasable);

    QJsonArray categoryList;
    // Every category gets the same id, and a name that differs from its slug, such as
    // "SQUAD-CARRY" for "squad-carry". Neither the id nor the exact name can lead to the right
    // kind, so it has to come from the slug.
    for (const QString &slug : categories)
        categoryList.append(QJsonObject{{"id", 7}, {"name", slug.toUpper()}, {"slug", slug}});
    // The values differ on purpose from what the server's own products have: EUR instead of USD, 3
    // minor digits instead of 2, and a regular price unlike the current one. A constant in the
    // conversion or a price taken from the wrong field would show.
    const QJsonObject product{
        {"id", 42},
        {"name", "<b>Name</b>"},
        {"slug", "name"},
        {"permalink", "https://store.example/product/name/"},
        {"short_description", "<p>Short</p>"},
        {"description", "<p>Long</p>"},
        {"prices", QJsonObject{{"price", price},
                               {"regular_price", "99999"},
                               {"currency_code", "EUR"},
                               {"currency_minor_unit", 3}}},
        {"categories", categoryList},
        {"is_purchasable", isPurchasable},
        {"is_in_stock", isInStock},
    };

    const QJsonObject item = CoreCatalogItem::fromStoreProduct(product);
    QCOMPARE(item.keys(), itemKeys);
    QCOMPARE(item["kind"].toString(), kind);
    QCOMPARE(item["purchasable"], QJsonValue(purchasable));
    QVERIFY(item["priceMinor"].isDouble());
    QCOMPARE(item["priceMinor"].toInteger(), price.toLongLong());
    // Reading the number back is not enough, since the client receives text. Written out, the
    // amount has to be plain digits, so 9007199254740991 may be neither rounded nor put in
    // exponent form.
    QCOMPARE(QJsonDocument(QJsonObject{{"p", item["priceMinor"]}}).toJson(QJsonDocument::Compact),
             "{\"p\":" + price.toLatin1() + '}');
    QCOMPARE(item["minorUnit"], QJsonValue(3));
    QCOMPARE(item["currency"].toString(), QStringLiteral("EUR"));
    QCOMPARE(item["categories"].toArray(), categoryList);
    // The markup in these fields has to come through untouched, neither stripped nor escaped.
    for (const char *key : {"id", "name", "slug", "permalink", "short_description", "description"})
        QVERIFY2(item[QLatin1String(key)] == product[QLatin1String(key)], key);
}

// --- Faults and delays ------------------------------------------------------------

void TstDevCatalog::plannedFaultFailsTheCatalog_data() {
    // An empty "error" column means that an HTML page is expected instead of a JSON error. The
    // last row plans no error code and expects "DEV_FAULT" in its place.
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("delayMs");

    QTest::newRow("status and code") << QJsonObject{{"method", "GET"},
                                                    {"path", "/api/v1/catalog"},
                                                    {"status", 503},
                                                    {"error", "CATALOG_UNAVAILABLE"}}
                                     << 503 << "CATALOG_UNAVAILABLE" << 0;
    QTest::newRow("a gateway's HTML page")
        << QJsonObject{{"method", "GET"}, {"path", "/api/v1/catalog"}, {"status", 502}, {"notJson", true}}
        << 502 << "" << 0;
    QTest::newRow("slow failure") << QJsonObject{{"method", "GET"},
                                                 {"path", "/api/v1/catalog"},
                                                 {"status", 504},
                                                 {"delayMs", 150}}
                                  << 504 << "DEV_FAULT" << 150;
}

void TstDevCatalog::plannedFaultFailsTheCatalog() {
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(int, delayMs);

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/faults"), compact(fault)).status, 200);
    // The clock starts before the request is sent, and only a lower bound is checked, so a slow
    // machine cannot fail the test. Rows with a delay of 0 pass this check in any case.
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer failed = catalog(QStringLiteral("?locale=en"));
    QCOMPARE(failed.status, status);
    QVERIFY(clock.elapsed() >= delayMs);
    if (error.isEmpty()) {
        QVERIFY2(failed.contentType.startsWith("text/html"), failed.contentType.constData());
        // The body must not parse as JSON, so that a client is really confronted with something it
        // cannot read.
        QVERIFY(failed.document().isNull());
    } else {
        // The whole object is compared: the error code has to be the only member.
        QCOMPARE(failed.json(), (QJsonObject{{"error", error}}));
    }

    // Once, by default: the next request gets the catalog.
    const QJsonArray faults = m_harness.send("GET", QStringLiteral("/dev/faults")).json()["faults"].toArray();
    // Read before the second catalog request, so the empty list shows that the first request used
    // the fault up.
    QVERIFY(faults.isEmpty());
    const HttpAnswer healthy = catalog(QStringLiteral("?locale=en"));
    QCOMPARE(healthy.status, 200);
    QCOMPARE(idsOf(healthy.json()["items"].toArray()), fixtureIds);
}

void TstDevCatalog::storeDelayHoldsTheAnswer_data() {
    QTest::addColumn<QString>("path");

    QTest::newRow("core API catalog") << catalogPath + QStringLiteral("?locale=en");
    QTest::newRow("store listing page") << listingPath + QStringLiteral("?per_page=100&lang=en");
}

void TstDevCatalog::storeDelayHoldsTheAnswer() {
    QFETCH(QString, path);
    // Must agree with the 400 written in the request body below.
    constexpr int delayMs = 400;

    const HttpAnswer set = m_harness.send("POST", QStringLiteral("/dev/store"), R"({"delayMs": 400})");
    QCOMPARE(set.status, 200);
    // The answer echoes all the store settings, and those that are not set appear as null.
    QCOMPARE(
        set.json()["store"].toObject(),
        (QJsonObject{{"failure", QJsonValue::Null}, {"products", QJsonValue::Null}, {"delayMs", delayMs}}));

    // The server waits on this thread, so whatever happens meanwhile is
    // started from a timer and only recorded: a blocking call would wait
    // beneath the server's wait.
    QNetworkAccessManager network;
    // Keeps a proxy configured on the machine out of requests that are meant for the local server.
    network.setProxy(QNetworkProxy::NoProxy);
    QStringList finished;
    // Starts a request and returns at once; its name is appended to "finished" when the reply
    // completes. The caller owns the reply. The replies are declared after "network" and
    // "finished", so they are destroyed first, before the manager they belong to and the list
    // their handler writes to.
    const auto send = [&](const QByteArray &verb, const QString &to, const QByteArray &body,
                          const QString &name) {
        QNetworkRequest request(m_harness.baseUrl().resolved(QUrl(to)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.sendCustomRequest(request, verb, body);
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [&finished, name] { finished.append(name); });
        return std::unique_ptr<QNetworkReply>(reply);
    };

    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QNetworkReply> slow = send("GET", path, {}, QStringLiteral("held"));
    std::unique_ptr<QNetworkReply> health;
    std::unique_ptr<QNetworkReply> shrink;
    // The server holds the answer in an event loop of its own: a tick that
    // comes one loop deeper than this test's comes while the answer waits.
    const int testLoops = QThread::currentThread()->loopLevel();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (QThread::currentThread()->loopLevel() <= testLoops)
            return;
        // Stopped before sending, so the two requests go out once. A second tick would replace the
        // pointers and destroy replies still under way.
        poll.stop();
        health = send("GET", QStringLiteral("/health"), {}, QStringLiteral("health"));
        // Takes the delay away together with most of the products, so the follow-up request at the
        // end is not held.
        shrink = send("POST", QStringLiteral("/dev/store"), R"({"products": 2, "delayMs": 0})",
                      QStringLiteral("store"));
    });
    poll.start(5);
    QVERIFY(
        QTest::qWaitFor([&] { return finished.contains(QStringLiteral("held")); }, DevServerHarness::waitMs));

    // The others were sent while the answer was held and were answered first.
    QVERIFY(health && shrink);
    // Completion order is the proof: with "held" last of three, the server answered two requests
    // while it was holding the first.
    QCOMPARE(finished.size(), 3);
    QCOMPARE(finished.last(), QStringLiteral("held"));
    QVERIFY(clock.elapsed() >= delayMs);
    QCOMPARE(health->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(shrink->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The held answer is the store it found, not the one changed meanwhile.
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Six products and not the two set meanwhile. productCount() reads both forms of body, so one
    // check serves both rows.
    QCOMPARE(productCount(slow->readAll()), fixtureIds.size());

    // The blocking send is allowed again here, as the server no longer holds an answer on this
    // thread.
    const HttpAnswer next = m_harness.send("GET", path);
    QCOMPARE(next.status, 200);
    QCOMPARE(productCount(next.body), 2);
}

// Sockets and timers need an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstDevCatalog)
#include "tst_devcatalog.moc"
