// Either source of the price list normalised into one catalog: which
// products are kept and with which fields, their kind, their checked and
// language-tagged links, whether they can be bought, the shapes a source may
// take, and a bad link failing the whole catalog.

#include "support/FailureOf.h"
#include "support/ManualClock.h"
#include "ui/catalog/CatalogNormaliser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// The site the normaliser is given. Links must stand on exactly this scheme and host: the rows of
// oneBadLinkFailsTheCatalog show that http, a sub-domain, another port or a user name is refused.
const QUrl website(QStringLiteral("https://www.example.com"));
const QString storeLink = QStringLiteral("https://www.example.com/product/squad-raid-carry/");

// A product as the website store lists it; `changes` replace or add fields
// ("prices.x" inside prices), and a null change removes the field.
QJsonObject storeProduct(const QJsonObject &changes = {}) {
    // The default is a product that passes: id 1201, price text 2999 with minor unit 2, so 29.99
    // USD. The description says one line more than the short description, so a test can tell which
    // of the two was used.
    QJsonObject product{
        {"id", 1201},
        {"name", "Squad Raid Carry — Delta Frontier (PC)"},
        {"slug", "squad-raid-carry"},
        {"permalink", storeLink},
        {"short_description", "<p>A vetted squad.</p>"},
        {"description", "<p>A vetted squad.</p><ul><li>No loot guarantee</li></ul>"},
        {"categories", QJsonArray{QJsonObject{{"id", 31}, {"slug", "squad-carry"}}}},
        {"prices", QJsonObject{{"price", "2999"}, {"currency_minor_unit", 2}, {"currency_code", "USD"}}},
        {"is_purchasable", true},
        {"is_in_stock", true},
    };
    // toObject() gives a copy, so changes to the prices do not reach the product until the copy is
    // put back after the loop.
    QJsonObject prices = product["prices"].toObject();
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const bool inPrices = change.key().startsWith(QLatin1String("prices."));
        QJsonObject &target = inPrices ? prices : product;
        // The prefix is seven characters long, so prices.currency_code becomes currency_code and
        // is applied to the nested object.
        const QString key = inPrices ? change.key().mid(7) : change.key();
        // Removing a field and setting it to JSON null are different input. This branch gives the
        // first; withNull makes the second.
        if (change.value().isNull())
            target.remove(key);
        else
            target[key] = change.value();
    }
    product["prices"] = prices;
    return product;
}

// A product as the core API sends it.
QJsonObject apiProduct(const QJsonObject &changes = {}) {
    // A flat product: price, minor unit and currency stand at the top, and there is no prices
    // object, slug or category. A malformed value here has no store field behind it to fall back
    // on.
    QJsonObject product{
        {"id", 1204},
        {"name", "Companion Duo"},
        {"permalink", "https://www.example.com/product/duo/"},
        {"priceMinor", 1200},
        {"minorUnit", 2},
        {"currency", "USD"},
        {"kind", "companion"},
        {"purchasable", true},
    };
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        if (change.value().isNull())
            product.remove(change.key());
        else
            product[change.key()] = change.value();
    }
    return product;
}

const QJsonValue absent = QJsonValue(QJsonValue::Null); // a null change removes the field

// Puts the null in after the changes are applied, because storeProduct and apiProduct would take a
// null change as a removal. The product is passed by value, so the caller's object keeps its
// field.
QJsonObject withNull(QJsonObject product, const char *key) {
    product[QLatin1String(key)] = QJsonValue::Null;
    return product;
}

// One clock and one normaliser per test row, so no row sees the time another has advanced. The
// clock is declared first because members are built in that order and the normaliser's initialiser
// uses it. The normaliser goes on reading this same clock: acceptsBothSourceShapes advances it and
// expects a later moment.
struct Normalising {
    test::ManualClock clock;
    CatalogNormaliser normaliser{website, clock};

    // Takes a QJsonValue and not a list, so a test can hand in a list, an answer object or null
    // through the same call.
    Catalog of(const QJsonValue &source, const QString &language = QStringLiteral("en")) {
        return normaliser.normaliseCatalog(source, language);
    }
};

} // namespace

// Qt Test runs a private slot as a test, once per row of the _data slot with the same name, and
// QFETCH reads the row's columns by name. The two slots of a pair therefore have to agree on the
// names and types of the columns.
class TestCatalogNormaliser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsOrDropsProducts_data();
    void keepsOrDropsProducts();
    void derivesTheKind_data();
    void derivesTheKind();
    void sanitisesTheLink_data();
    void sanitisesTheLink();
    void oneBadLinkFailsTheCatalog_data();
    void oneBadLinkFailsTheCatalog();
    void entryThatIsNoProductFailsTheCatalog_data();
    void entryThatIsNoProductFailsTheCatalog();
    void readsPurchasable_data();
    void readsPurchasable();
    void convertsTheCopy_data();
    void convertsTheCopy();
    void acceptsBothSourceShapes_data();
    void acceptsBothSourceShapes();
};

void TestCatalogNormaliser::keepsOrDropsProducts_data() {
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<qint64>("priceMinor");
    QTest::addColumn<int>("minorUnit");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<double>("price");

    // Values are streamed in the order of the addColumn calls and must have the column's exact
    // type; the typed parameters turn a plain 1999 into the qint64 its column wants.
    const auto keep = [](const char *name, const QJsonObject &product, qint64 id, qint64 priceMinor,
                         int minorUnit, const QString &currency, double price) {
        QTest::newRow(name) << product << true << id << priceMinor << minorUnit << currency << price;
    };
    // The zeros and the empty text just fill the columns; the test returns before it reads them
    // when kept is false.
    const auto drop = [](const char *name, const QJsonObject &product) {
        QTest::newRow(name) << product << false << qint64(0) << qint64(0) << 0 << QString() << 0.0;
    };
    const QString usd = QStringLiteral("USD");

    keep("store price as text", storeProduct({{"prices.price", "1999"}}), 1201, 1999, 2, usd, 19.99);
    keep("core API fields", apiProduct({{"currency", "EUR"}, {"minorUnit", 0}, {"priceMinor", 4500}}), 1204,
         4500, 0, QStringLiteral("EUR"), 4500);
    // Each field is looked up by itself: the price comes from priceMinor, but with no minorUnit at
    // the top the unit still comes from prices. 100 with unit 2 is 1.00.
    keep("core API price before the store's", storeProduct({{"priceMinor", 100}, {"prices.price", "999"}}),
         1201, 100, 2, usd, 1);
    // A null field counts as missing, not as zero or as a fault, so the price goes on to the
    // store's 2999.
    keep("null price takes the store's", withNull(storeProduct({{"priceMinor", 5}}), "priceMinor"), 1201,
         2999, 2, usd, 29.99);
    // The null replaces the 1 set just before, so the store's 3 counts: 2999 / 1000 = 2.999.
    keep("null minor unit takes the store's",
         withNull(storeProduct({{"minorUnit", 1}, {"prices.currency_minor_unit", 3}}), "minorUnit"), 1201,
         2999, 3, usd, 2.999);
    keep("price text with white space", storeProduct({{"prices.price", " \t2500\n"}}), 1201, 2500, 2, usd,
         25);
    // The value matters, not the spelling: 1.999e3 is the whole number 1999 and is taken.
    keep("price text with fraction and exponent", storeProduct({{"prices.price", "1.999e3"}}), 1201, 1999, 2,
         usd, 19.99);
    keep("price text whole with a zero fraction", storeProduct({{"prices.price", "+1999.00"}}), 1201, 1999, 2,
         usd, 19.99);
    keep("price text with a bare point and an exponent", storeProduct({{"prices.price", "1999.E0"}}), 1201,
         1999, 2, usd, 19.99);
    // A no-break space and a line separator count as white space to be trimmed. The next-line
    // character U+0085 does not, and a row below drops a price for it.
    keep("price text around a no-break space", storeProduct({{"prices.price", "\u00a01999\u2028"}}), 1201,
         1999, 2, usd, 19.99);
    // A price of 0 is a real price, but it has to be stated; empty, blank and missing prices are
    // dropped below and not read as free.
    keep("free, said so", storeProduct({{"prices.price", "0"}}), 1201, 0, 2, usd, 0);
    // 2^53 - 1, the last value up to which a double holds every whole number exactly. One more,
    // 9007199254740992, is dropped below.
    keep("largest safe price", storeProduct({{"prices.price", 9007199254740991.0}}), 1201, 9007199254740991,
         2, usd, 90071992547409.91);
    keep("id as text", storeProduct({{"id", "77"}}), 77, 2999, 2, usd, 29.99);
    keep("minor unit 4 as text", storeProduct({{"prices.currency_minor_unit", "4"}}), 1201, 2999, 4, usd,
         0.2999);
    // With no unit in either place 2 is assumed, and the next row shows USD assumed for a missing
    // currency. These defaults cover missing values; a malformed one drops the product.
    keep("no minor unit anywhere", storeProduct({{"prices.currency_minor_unit", absent}}), 1201, 2999, 2, usd,
         29.99);
    keep("no currency anywhere", storeProduct({{"prices.currency_code", absent}}), 1201, 2999, 2, usd, 29.99);
    // An empty currency is passed over like a missing one, so the store's JPY is taken. The unit
    // stays the stated 2, whatever the currency: 2999 gives 29.99.
    keep("empty currency takes the next", storeProduct({{"currency", ""}, {"prices.currency_code", "JPY"}}),
         1201, 2999, 2, QStringLiteral("JPY"), 29.99);

    // A currency has to be three capital letters and is not repaired: usd is not raised to USD,
    // and the space after US is not trimmed.
    drop("lower-case currency", storeProduct({{"prices.currency_code", "usd"}}));
    drop("two-letter currency", apiProduct({{"currency", "US"}}));
    drop("four-letter currency", apiProduct({{"currency", "USDT"}}));
    drop("currency with a space", apiProduct({{"currency", "US "}}));
    // The field is there but holds no text: the product is dropped, although one with no currency
    // at all would get USD.
    drop("currency as a number", apiProduct({{"currency", 840}}));
    // The unit runs from 0 to 4: both ends are kept above, and 5 and -1 fall just outside.
    drop("minor unit 5", apiProduct({{"minorUnit", 5}}));
    drop("negative minor unit", apiProduct({{"minorUnit", -1}}));
    drop("fractional minor unit", apiProduct({{"minorUnit", 2.5}}));
    drop("minor unit as a word", storeProduct({{"prices.currency_minor_unit", "two"}}));
    drop("fractional price", apiProduct({{"priceMinor", 12.5}}));
    drop("negative price", apiProduct({{"priceMinor", -1}}));
    drop("negative price text", storeProduct({{"prices.price", "-100"}}));
    drop("price past the safe range", apiProduct({{"priceMinor", 9007199254740992.0}}));
    drop("empty price text", storeProduct({{"prices.price", ""}}));
    drop("blank price text", storeProduct({{"prices.price", "  \n"}}));
    drop("price as a bool", apiProduct({{"priceMinor", true}}));
    drop("price as a list", apiProduct({{"priceMinor", QJsonArray{1999}}}));
    drop("price as an object", apiProduct({{"priceMinor", QJsonObject{{"amount", 1999}}}}));
    // 0x7CF would be 1999 in hexadecimal, but price text is read as decimal.
    drop("hexadecimal price text", storeProduct({{"prices.price", "0x7CF"}}));
    drop("price text with a unit", storeProduct({{"prices.price", "1999 USD"}}));
    drop("infinite price text", storeProduct({{"prices.price", "Infinity"}}));
    drop("price text around a next-line character", storeProduct({{"prices.price", "\u00851999"}}));
    // The comma is neither skipped nor read as a decimal point; taking the text at all would be a
    // guess between 1999 and 1.999.
    drop("price text with a group separator", storeProduct({{"prices.price", "1,999"}}));
    drop("price text of a point alone", storeProduct({{"prices.price", "."}}));
    drop("no price at all", storeProduct({{"prices.price", absent}}));
    // An id has to be a whole number from 1 up and below 2^53. It may come as text, as the 77
    // above does.
    drop("id 0", storeProduct({{"id", 0}}));
    drop("id -1", storeProduct({{"id", -1}}));
    drop("id 2^53", storeProduct({{"id", 9007199254740992.0}}));
    drop("fractional id", storeProduct({{"id", 1.5}}));
    drop("id as a word", storeProduct({{"id", "first"}}));
    drop("no id", storeProduct({{"id", absent}}));
}

void TestCatalogNormaliser::keepsOrDropsProducts() {
    QFETCH(QJsonObject, product);
    QFETCH(bool, kept);
    Normalising normalising;
    const Catalog catalog = normalising.of(QJsonArray{product});
    QCOMPARE(catalog.items.size(), kept ? 1 : 0);
    // first() needs a list that is not empty, and a dropped row has nothing but filler in the
    // other columns.
    if (!kept)
        return;
    const CatalogItem &item = catalog.items.first();
    QTEST(item.id, "id");
    QTEST(item.priceMinor, "priceMinor");
    QTEST(item.minorUnit, "minorUnit");
    QTEST(item.currency, "currency");
    // Qt Test compares doubles with a tolerance, so 1999 / 100 need not equal the literal 19.99 to
    // the last bit.
    QTEST(item.price(), "price");
}

void TestCatalogNormaliser::derivesTheKind_data() {
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<QString>("kind");

    // Clears slug and categories of words that could decide the kind. The default permalink stays,
    // and it is read as well, as a row below shows.
    const QJsonObject neutral{{"slug", "plain"}, {"categories", QJsonArray{}}};
    const auto withCategory = [](const char *slug) { return QJsonArray{QJsonObject{{"slug", slug}}}; };
    QTest::newRow("nothing to go by") << storeProduct(neutral) << QStringLiteral("carry");
    QTest::newRow("carry category") << storeProduct() << QStringLiteral("carry");
    QTest::newRow("loot-connect category")
        << storeProduct({{"slug", "plain"}, {"categories", withCategory("loot-connect")}})
        << QStringLiteral("fun");
    // Loot and connect may touch or have one character between them, in either case of letters:
    // LootConnect and loot-connect are fun, loot--connect with two characters is not.
    QTest::newRow("loot and connect run together")
        << storeProduct({{"slug", "LootConnect"}}) << QStringLiteral("fun");
    QTest::newRow("loot and connect two apart")
        << storeProduct({{"slug", "loot--connect"}}) << QStringLiteral("carry");
    // A line break is not accepted as the one character between the two words.
    QTest::newRow("loot and connect across a line")
        << storeProduct({{"slug", "loot\nconnect"}}) << QStringLiteral("carry");
    // hourly is enough for companion, even though the word companion is nowhere in the product.
    QTest::newRow("hourly slug") << storeProduct({{"slug", "duo-hourly"}, {"categories", QJsonArray{}}})
                                 << QStringLiteral("companion");
    QTest::newRow("companions category, any case")
        << storeProduct({{"slug", "duo"}, {"categories", withCategory("COMPANIONS")}})
        << QStringLiteral("companion");
    // Both words are present, so the order of the checks decides: fun is tried before companion.
    QTest::newRow("challenge beats companion")
        << storeProduct({{"slug", "challenge-companion"}, {"categories", QJsonArray{}}})
        << QStringLiteral("fun");
    // Parts of words match: re-fun-d holds fun, so the kind is fun. Narrowing the match to whole
    // words would change this row's result.
    QTest::newRow("fun inside another word")
        << storeProduct({{"slug", "refund-policy"}, {"categories", QJsonArray{}}}) << QStringLiteral("fun");
    // Slug and categories say nothing, so the fun in the permalink's path decides.
    QTest::newRow("the link counts too")
        << storeProduct({{"slug", "plain"},
                         {"categories", QJsonArray{}},
                         {"permalink", "https://www.example.com/fun-zone/plain/"}})
        << QStringLiteral("fun");
    // vip is not among the derived kinds, so a given text is passed on as it is, and the slug fun
    // is not consulted.
    QTest::newRow("a given kind is kept")
        << apiProduct({{"kind", "vip"}, {"slug", "fun"}}) << QStringLiteral("vip");
    QTest::newRow("an empty kind is derived")
        << storeProduct({{"kind", ""}, {"slug", "fun"}}) << QStringLiteral("fun");
    // The number is not turned into text; it counts as no kind, and hourly in the slug decides.
    QTest::newRow("a kind that is no text is derived")
        << storeProduct({{"kind", 3}, {"slug", "hourly"}, {"categories", QJsonArray{}}})
        << QStringLiteral("companion");
}

void TestCatalogNormaliser::derivesTheKind() {
    QFETCH(QJsonObject, product);
    QFETCH(QString, kind);
    Normalising normalising;
    const Catalog catalog = normalising.of(QJsonArray{product});
    QCOMPARE(catalog.items.size(), 1);
    QCOMPARE(catalog.items.first().kind, kind);
}

void TestCatalogNormaliser::sanitisesTheLink_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("permalink");
    QTest::addColumn<QString>("sanitised");

    const QString page = QStringLiteral("https://www.example.com/product/squad-raid-carry/");
    // Both rududi_preview parts go, whatever their value; x=1 stays, and lang is added at the end.
    // The site's language code differs from the application's here: zh-CN becomes zh-hans.
    QTest::newRow("preview switch removed wherever it stands, Simplified Chinese")
        << QStringLiteral("zh-CN") << page + QStringLiteral("?rududi_preview=1&x=1&rududi_preview=true")
        << page + QStringLiteral("?x=1&lang=zh-hans");
    QTest::newRow("interface switch removed, Traditional Chinese")
        << QStringLiteral("zh-TW") << page + QStringLiteral("?quolm_ui=1")
        << page + QStringLiteral("?lang=zh-hant");
    // Names are compared decoded: %5F is an underscore and %6C an l, so the first and last parts
    // are rududi_preview and lang. Values stay as written: %2F+x is neither decoded nor encoded
    // anew, which could change its meaning. quolm_ui is removed even without a value.
    QTest::newRow("encoded names are the same names")
        << QStringLiteral("ru") << page + QStringLiteral("?rududi%5Fpreview=1&quolm_ui&b=%2F+x&%6Cang=fr")
        << page + QStringLiteral("?b=%2F+x&lang=ru");
    // The first lang takes the new value where it stands, so b=2 keeps its place after it; the
    // second is dropped so that the link does not name two languages.
    QTest::newRow("lang replaced in its place, once")
        << QStringLiteral("ja") << page + QStringLiteral("?lang=fr&b=2&lang=de")
        << page + QStringLiteral("?lang=ja&b=2");
    QTest::newRow("lang added to a bare link")
        << QStringLiteral("en") << page << page + QStringLiteral("?lang=en");
    // lang goes into the query, in front of the fragment. Added at the end of the text it would
    // become part of #reviews and not reach the server.
    QTest::newRow("fragment kept") << QStringLiteral("es") << page + QStringLiteral("?a=1#reviews")
                                   << page + QStringLiteral("?a=1&lang=es#reviews");
    // 443 is the default port of https, so this is the same address as the one without a port and
    // passes the site check. The empty parts of ?&&a=1& leave no stray ampersands.
    QTest::newRow("normal form: host case, default port, empty query parts")
        << QStringLiteral("ko") << QStringLiteral("https://WWW.EXAMPLE.COM:443/p?&&a=1&")
        << QStringLiteral("https://www.example.com/p?a=1&lang=ko");
    // Each Cyrillic letter takes two bytes in UTF-8, so п becomes %D0%BF.
    QTest::newRow("non-ASCII path encoded")
        << QStringLiteral("ms") << QStringLiteral("https://www.example.com/продукт")
        << QStringLiteral("https://www.example.com/%D0%BF%D1%80%D0%BE%D0%B4%D1%83%D0%BA%D1%82?lang=ms");
}

void TestCatalogNormaliser::sanitisesTheLink() {
    QFETCH(QString, language);
    QFETCH(QString, permalink);
    QFETCH(QString, sanitised);
    Normalising normalising;
    const Catalog catalog = normalising.of(QJsonArray{storeProduct({{"permalink", permalink}})}, language);
    QCOMPARE(catalog.items.size(), 1);
    QCOMPARE(catalog.items.first().permalink, sanitised);
}

void TestCatalogNormaliser::oneBadLinkFailsTheCatalog_data() {
    QTest::addColumn<QJsonValue>("permalink");
    QTest::addColumn<QString>("code");

    // Two codes for two stages: INVALID_URL when the value is no absolute URL, INVALID_BRAND_URL
    // when it is one but does not point to the site.
    const QString offSite = QStringLiteral("INVALID_BRAND_URL");
    const QString noUrl = QStringLiteral("INVALID_URL");
    QTest::newRow("http") << QJsonValue("http://www.example.com/p") << offSite;
    QTest::newRow("sub-domain") << QJsonValue("https://shop.www.example.com/p") << offSite;
    QTest::newRow("user name") << QJsonValue("https://buyer@www.example.com/p") << offSite;
    // An empty user name with a password still counts as credentials.
    QTest::newRow("password") << QJsonValue("https://:pw@www.example.com/p") << offSite;
    QTest::newRow("port 8443") << QJsonValue("https://www.example.com:8443/p") << offSite;
    QTest::newRow("other host") << QJsonValue("https://evil.test/p") << offSite;
    // It has a scheme and so parses as an absolute URL; it fails on the site check and not as
    // INVALID_URL.
    QTest::newRow("script") << QJsonValue("javascript:alert(1)") << offSite;
    QTest::newRow("empty") << QJsonValue("") << noUrl;
    // Reaches storeProduct as a null change, so the field is taken out and the link is missing,
    // not null.
    QTest::newRow("missing") << absent << noUrl;
    // A relative link is not resolved against the site, although /product/a/ would then be a page
    // of it.
    QTest::newRow("relative") << QJsonValue("/product/a/") << noUrl;
    QTest::newRow("not a URL") << QJsonValue("https://www.example.com:port/") << noUrl;
    QTest::newRow("a number") << QJsonValue(5) << noUrl;
    QTest::newRow("an object") << QJsonValue(QJsonObject{{"href", storeLink}}) << noUrl;
}

void TestCatalogNormaliser::oneBadLinkFailsTheCatalog() {
    QFETCH(QJsonValue, permalink);
    QFETCH(QString, code);
    Normalising normalising;
    // The bad link's product would be dropped anyway: the link is checked first.
    const QJsonArray products{storeProduct(), storeProduct({{"id", 0}, {"permalink", permalink}}),
                              apiProduct()};
    // The bad product stands between two good ones, so the failure shows that the catalog is given
    // up as a whole and not cut down to its good entries.
    QCOMPARE(test::failureOf([&] { normalising.of(products); }), code);
    // The same list wrapped in an answer object, and in another language, must fail with the same
    // code.
    QCOMPARE(test::failureOf([&] {
                 normalising.of(QJsonObject{{"items", products}}, QStringLiteral("ru"));
             }),
             code);
}

void TestCatalogNormaliser::entryThatIsNoProductFailsTheCatalog_data() {
    QTest::addColumn<QJsonValue>("entry");
    // An entry without fields has an empty link, like a product without one.
    QTest::newRow("number") << QJsonValue(1201);
    QTest::newRow("null") << QJsonValue();
    // The text is a valid link to the site, yet it is not taken for the entry's link: that is read
    // from the permalink field, which a text does not have.
    QTest::newRow("a link alone") << QJsonValue(storeLink);
    // A nested list is not unpacked, even with a good product inside.
    QTest::newRow("list") << QJsonValue(QJsonArray{storeProduct()});
}

void TestCatalogNormaliser::entryThatIsNoProductFailsTheCatalog() {
    QFETCH(QJsonValue, entry);
    Normalising normalising;
    QCOMPARE(test::failureOf([&] {
                 normalising.of(QJsonArray{storeProduct(), entry});
             }),
             QStringLiteral("INVALID_URL"));
}

void TestCatalogNormaliser::readsPurchasable_data() {
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<bool>("purchasable");

    QTest::newRow("in stock and purchasable") << storeProduct() << true;
    // Missing flags count as yes, so a store that leaves them out does not make its products
    // unbuyable.
    QTest::newRow("store says nothing")
        << storeProduct({{"is_purchasable", absent}, {"is_in_stock", absent}}) << true;
    QTest::newRow("out of stock") << storeProduct({{"is_in_stock", false}}) << false;
    QTest::newRow("not purchasable") << storeProduct({{"is_purchasable", false}}) << false;
    // purchasable, when given, decides alone; the two store flags are not combined with it.
    QTest::newRow("purchasable true beats out of stock")
        << storeProduct({{"purchasable", true}, {"is_in_stock", false}}) << true;
    QTest::newRow("purchasable false beats in stock") << storeProduct({{"purchasable", false}}) << false;
    // The store flags are compared with the JSON value false, so the text false and the number 0
    // do not block buying.
    QTest::newRow("only exactly false counts")
        << storeProduct({{"is_in_stock", "false"}, {"is_purchasable", 0}}) << true;
    // purchasable is read by a looser rule than the store flags: 0 and the empty text mean no,
    // while other text, even the word no, and an empty list mean yes.
    QTest::newRow("purchasable 0") << apiProduct({{"purchasable", 0}}) << false;
    QTest::newRow("purchasable text") << apiProduct({{"purchasable", "no"}}) << true;
    QTest::newRow("purchasable empty text") << apiProduct({{"purchasable", ""}}) << false;
    QTest::newRow("purchasable empty list") << apiProduct({{"purchasable", QJsonArray{}}}) << true;
}

void TestCatalogNormaliser::readsPurchasable() {
    QFETCH(QJsonObject, product);
    QFETCH(bool, purchasable);
    Normalising normalising;
    const Catalog catalog = normalising.of(QJsonArray{product});
    QCOMPARE(catalog.items.size(), 1);
    QCOMPARE(catalog.items.first().purchasable, purchasable);
}

void TestCatalogNormaliser::convertsTheCopy_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    // The paragraph and the list item each become a line, with one line break between them and no
    // tags left.
    QTest::newRow("English") << QStringLiteral("en") << storeProduct()
                             << QStringLiteral("Squad Raid Carry — Delta Frontier (PC)")
                             << QStringLiteral("A vetted squad.\nNo loot guarantee");
    // The copy is localised piece by piece. The list item has a Russian text, the paragraph has
    // none and stays English, so the result mixes the two.
    QTest::newRow("Russian") << QStringLiteral("ru") << storeProduct()
                             << QStringLiteral("Рейд с отрядом сопровождения — Delta Frontier (ПК)")
                             << QStringLiteral("A vetted squad.\nБез гарантии добычи");
    QTest::newRow("short description when there is no description")
        << QStringLiteral("en") << storeProduct({{"description", absent}})
        << QStringLiteral("Squad Raid Carry — Delta Frontier (PC)") << QStringLiteral("A vetted squad.");
    // An empty description counts as none. The entity for the ampersand is decoded, so the result
    // is plain text.
    QTest::newRow("short description when the description is empty")
        << QStringLiteral("en")
        << storeProduct({{"description", ""}, {"short_description", "<p>Short &amp; sweet</p>"}})
        << QStringLiteral("Squad Raid Carry — Delta Frontier (PC)") << QStringLiteral("Short & sweet");
    // Missing copy is no reason to drop the product; the test still finds one item, with empty
    // texts.
    QTest::newRow("no copy at all") << QStringLiteral("en")
                                    << storeProduct({{"name", absent},
                                                     {"description", absent},
                                                     {"short_description", absent}})
                                    << QString() << QString();
    // A number is written out as text, while the object in the next row gives an empty name.
    QTest::newRow("a number for a name")
        << QStringLiteral("en") << storeProduct({{"name", 1.5}}) << QStringLiteral("1.5")
        << QStringLiteral("A vetted squad.\nNo loot guarantee");
    QTest::newRow("an object for a name")
        << QStringLiteral("en") << storeProduct({{"name", QJsonObject{{"en", "x"}}}}) << QString()
        << QStringLiteral("A vetted squad.\nNo loot guarantee");
    // The b tags go and their text stays; the script goes with its content, so x() does not end up
    // in the name.
    QTest::newRow("markup in the name")
        << QStringLiteral("en") << storeProduct({{"name", "<b>Duo</b> &amp; <script>x()</script>Co"}})
        << QStringLiteral("Duo & Co") << QStringLiteral("A vetted squad.\nNo loot guarantee");
}

void TestCatalogNormaliser::convertsTheCopy() {
    QFETCH(QString, language);
    QFETCH(QJsonObject, product);
    Normalising normalising;
    const Catalog catalog = normalising.of(QJsonArray{product}, language);
    QCOMPARE(catalog.items.size(), 1);
    QTEST(catalog.items.first().name, "name");
    QTEST(catalog.items.first().description, "description");
}

void TestCatalogNormaliser::acceptsBothSourceShapes_data() {
    QTest::addColumn<QJsonValue>("source");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("updatedAt");

    // What the clock of a new Normalising shows. Rows with this value have a source whose own
    // moment is missing or unusable.
    const QString clockNow = QStringLiteral("2023-11-14T22:13:20.000Z");
    // 1204 stands between 1201 and 1202, so the test would notice if the items were sorted by id
    // instead of kept in source order.
    const QJsonArray products{storeProduct(), apiProduct(), storeProduct({{"id", 1202}})};
    const QList<qint64> ids{1201, 1204, 1202};
    QTest::newRow("a list of products") << QJsonValue(products) << ids << clockNow;
    // The locale ru in the answer is not taken over: the test asks for zh-TW and expects that in
    // the catalog.
    QTest::newRow("the Host's answer")
        << QJsonValue(QJsonObject{{"items", products}, {"locale", "ru"}}) << ids << clockNow;
    // The source's moment is passed on as written, without the milliseconds that the clock's form
    // has.
    QTest::newRow("the core API's answer with its moment")
        << QJsonValue(QJsonObject{{"items", products}, {"updatedAt", "2024-05-01T10:00:00Z"}}) << ids
        << QStringLiteral("2024-05-01T10:00:00Z");
    QTest::newRow("an empty moment") << QJsonValue(QJsonObject{{"items", products}, {"updatedAt", ""}}) << ids
                                     << clockNow;
    QTest::newRow("a moment that is no text")
        << QJsonValue(QJsonObject{{"items", products}, {"updatedAt", 1}}) << ids << clockNow;
    // Missing items give an empty catalog and no failure, and the moment is still taken from the
    // source.
    QTest::newRow("no items") << QJsonValue(QJsonObject{{"updatedAt", "2024-05-01T10:00:00Z"}})
                              << QList<qint64>{} << QStringLiteral("2024-05-01T10:00:00Z");
    // An object with the key 0 is not treated as a list, so its product is not picked up.
    QTest::newRow("items that are no list")
        << QJsonValue(QJsonObject{{"items", QJsonObject{{"0", storeProduct()}}}}) << QList<qint64>{}
        << clockNow;
    QTest::newRow("an empty list") << QJsonValue(QJsonArray{}) << QList<qint64>{} << clockNow;
    // A null source gives an empty catalog, while a null entry within a list fails the whole one.
    QTest::newRow("no source at all") << QJsonValue() << QList<qint64>{} << clockNow;
}

void TestCatalogNormaliser::acceptsBothSourceShapes() {
    QFETCH(QJsonValue, source);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, updatedAt);
    Normalising normalising;
    const Catalog catalog = normalising.of(source, QStringLiteral("zh-TW"));
    QList<qint64> kept;
    for (const CatalogItem &item : catalog.items)
        kept.append(item.id);
    QCOMPARE(kept, ids);
    QCOMPARE(catalog.locale, QStringLiteral("zh-TW"));
    QCOMPARE(catalog.updatedAt, updatedAt);
    // The moment of normalisation is the clock's, read when it happens.
    normalising.clock.advance(1500);
    // 1500 ms after 22:13:20.000 is 22:13:21.500; a moment fixed when the normaliser was built
    // would still show the old value. Rows with a moment of their own are left out, since they do
    // not depend on the clock.
    if (updatedAt == QLatin1String("2023-11-14T22:13:20.000Z"))
        QCOMPARE(normalising.of(source).updatedAt, QStringLiteral("2023-11-14T22:13:21.500Z"));
}

// The tests need no windows, so a main with a core application is enough.
QTEST_GUILESS_MAIN(TestCatalogNormaliser)
#include "tst_catalognormaliser.moc"
