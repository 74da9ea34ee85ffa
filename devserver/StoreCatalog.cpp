/*
 * Loads a shop fixture from JSON and answers product queries in the shape of the WooCommerce Store
 * API. load() reads the file and fromJson() checks and copies it into a StoreCatalog, where the
 * first FixtureProblem thrown ends the attempt. products() then builds a page by calling product()
 * for each index, which draws on prices(), priceHtml(), categories() and link(). An index past the
 * end of the fixture wraps round and gives a numbered variant, so a few products can fill a long
 * catalogue.
 */
#include "StoreCatalog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>

namespace quolm::devserver {

namespace {

// The default language: its texts are mandatory in the fixture, other languages fall back to them,
// and its links carry no lang parameter.
const QString english = QStringLiteral("en");

// Thrown while reading a fixture; load() turns it into the error text.
struct FixtureProblem : std::runtime_error {
    explicit FixtureProblem(const QString &what)
        : std::runtime_error(what.toStdString()) {}
};

// An explicit null counts as present, since just an absent key is undefined. The product loop
// relies on this: "salePrice": null means no sale, but leaving the key out is an error.
QJsonValue member(const QJsonObject &object, const char *key, const QString &where) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        throw FixtureProblem(QStringLiteral("%1.%2 is missing").arg(where, QLatin1String(key)));
    return value;
}

// An empty string passes; where content is needed the caller checks for it, as fromJson() does for
// a product's slug.
QString text(const QJsonObject &object, const char *key, const QString &where) {
    const QJsonValue value = member(object, key, where);
    if (!value.isString())
        throw FixtureProblem(QStringLiteral("%1.%2 must be a string").arg(where, QLatin1String(key)));
    return value.toString();
}

qint64 wholeNumber(const QJsonValue &value, qint64 minimum, const QString &where) {
    // Prices are minor units: a fraction or a negative amount is a typo in the
    // fixture, not something to round away.
    const double number = value.toDouble(-1);
    // The round trip through qint64 finds fractions: 19.99 becomes 19, which differs, so it is
    // refused, while 1999 passes. A price written as the string "1999" fails isDouble().
    if (!value.isDouble() || number != double(qint64(number)) || number < double(minimum))
        throw FixtureProblem(
            QStringLiteral("%1 must be a whole number of at least %2").arg(where).arg(minimum));
    return qint64(number);
}

qint64 wholeNumber(const QJsonObject &object, const char *key, qint64 minimum, const QString &where) {
    // Passes on the full path of the value, so the error can name, say, products[2].regularPrice.
    return wholeNumber(member(object, key, where), minimum, where + QLatin1Char('.') + QLatin1String(key));
}

bool flag(const QJsonObject &object, const char *key, const QString &where) {
    const QJsonValue value = member(object, key, where);
    // Nothing is converted: 0, 1 and "true" are refused.
    if (!value.isBool())
        throw FixtureProblem(QStringLiteral("%1.%2 must be true or false").arg(where, QLatin1String(key)));
    return value.toBool();
}

QJsonObject object(const QJsonObject &parent, const char *key, const QString &where) {
    const QJsonValue value = member(parent, key, where);
    if (!value.isObject())
        throw FixtureProblem(QStringLiteral("%1.%2 must be an object").arg(where, QLatin1String(key)));
    return value.toObject();
}

// An empty list passes here; fromJson() refuses one for products but accepts it for categories and
// languages.
QJsonArray array(const QJsonObject &parent, const char *key, const QString &where) {
    const QJsonValue value = member(parent, key, where);
    if (!value.isArray())
        throw FixtureProblem(QStringLiteral("%1.%2 must be a list").arg(where, QLatin1String(key)));
    return value.toArray();
}

} // namespace

std::optional<StoreCatalog> StoreCatalog::load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read store fixture %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Collected locally first, so that the path can be put in front of it. On success the caller's
    // error text is left alone.
    QString problem;
    std::optional<StoreCatalog> catalog = fromJson(file.readAll(), &problem);
    if (!catalog && error)
        *error = QStringLiteral("store fixture %1: %2").arg(path, problem);
    return catalog;
}

std::optional<StoreCatalog> StoreCatalog::fromJson(const QByteArray &json, QString *error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Syntax errors are thrown inside the try block too, so they leave by the same exit as errors
    // of shape.
    try {
        if (parseError.error != QJsonParseError::NoError)
            throw FixtureProblem(QStringLiteral("not valid JSON: %1 at offset %2")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset));
        if (!document.isObject())
            throw FixtureProblem(QStringLiteral("the top level must be an object"));
        const QJsonObject root = document.object();
        const QString top = QStringLiteral("store");

        // Filled step by step but returned just at the end, so a half-read catalog never gets out.
        StoreCatalog catalog;
        const QJsonObject currency = object(root, "currency", top);
        const QString at = QStringLiteral("currency");
        // A braced list is evaluated from left to right, so if several currency fields are wrong
        // the error names the first in this order.
        catalog.m_currency = {text(currency, "code", at),
                              text(currency, "symbol", at),
                              int(wholeNumber(currency, "minorUnit", 0, at)),
                              text(currency, "decimalSeparator", at),
                              text(currency, "thousandSeparator", at),
                              text(currency, "prefix", at),
                              text(currency, "suffix", at)};

        for (const QJsonValue &language : array(root, "translatedLanguages", top)) {
            if (!language.isString() || language.toString().isEmpty())
                throw FixtureProblem(QStringLiteral("translatedLanguages must hold language codes"));
            catalog.m_translatedLanguages.append(language.toString());
        }

        // Categories must be read before products, because each product's category slugs are
        // looked up among them.
        const QJsonArray categories = array(root, "categories", top);
        for (qsizetype i = 0; i < categories.size(); ++i) {
            const QString where = QStringLiteral("categories[%1]").arg(i);
            // An entry that is not an object becomes an empty one here and is then reported as,
            // for example, "categories[1].id is missing".
            const QJsonObject entry = categories.at(i).toObject();
            Category category{int(wholeNumber(entry, "id", 1, where)), text(entry, "slug", where),
                              object(entry, "name", where)};
            // Called for its check alone: categories() falls back to the English name, so there
            // has to be one.
            text(category.names, "en", where + QStringLiteral(".name"));
            catalog.m_categories.append(category);
        }

        const QJsonArray products = array(root, "products", top);
        // product() divides by the number of products, so an empty list would make it divide by
        // zero.
        if (products.isEmpty())
            throw FixtureProblem(QStringLiteral("products must hold at least one product"));
        for (qsizetype i = 0; i < products.size(); ++i) {
            const QString where = QStringLiteral("products[%1]").arg(i);
            const QJsonObject entry = products.at(i).toObject();
            Product product;
            product.id = int(wholeNumber(entry, "id", 1, where));
            product.slug = text(entry, "slug", where);
            product.sku = text(entry, "sku", where);
            product.regularPrice = wholeNumber(entry, "regularPrice", 0, where);
            // Null leaves salePrice unset. A price of 0 is different: it is a sale at no charge.
            const QJsonValue sale = member(entry, "salePrice", where);
            if (!sale.isNull())
                product.salePrice = wholeNumber(sale, 0, where + QStringLiteral(".salePrice"));
            for (const QJsonValue &slug : array(entry, "categories", where)) {
                // Matching is by exact slug. The check ensures that categories() later finds an
                // entry for each slug a product names.
                const bool known = std::any_of(catalog.m_categories.cbegin(), catalog.m_categories.cend(),
                                               [&](const Category &c) { return c.slug == slug.toString(); });
                if (!known)
                    throw FixtureProblem(
                        QStringLiteral("%1 names an unknown category \"%2\"").arg(where, slug.toString()));
                product.categories.append(slug.toString());
            }
            product.inStock = flag(entry, "isInStock", where);
            product.purchasable = flag(entry, "isPurchasable", where);
            product.averageRating = text(entry, "averageRating", where);
            product.reviewCount = int(wholeNumber(entry, "reviewCount", 0, where));
            product.copy = object(entry, "copy", where);
            // Every language falls back to the English copy, so it must be whole.
            const QJsonObject englishCopy = object(product.copy, "en", where + QStringLiteral(".copy"));
            // The texts are checked here but not stored separately; product() reads them from
            // product.copy again. Copies in other languages are not checked.
            for (const char *key : {"name", "short_description", "description"})
                text(englishCopy, key, where + QStringLiteral(".copy.en"));
            // The slug becomes part of the permalink and of the image file names.
            if (product.slug.isEmpty())
                throw FixtureProblem(where + QStringLiteral(".slug must not be empty"));
            catalog.m_products.append(product);
        }
        return catalog;
    } catch (const FixtureProblem &problem) {
        if (error)
            *error = QString::fromStdString(problem.what());
        return std::nullopt;
    }
}

QString StoreCatalog::copyLanguage(const QString &lang) const {
    // The match is exact: with "de" listed, "DE" and "de-AT" still get English. So does an empty
    // lang, since fromJson() refuses empty codes in the list.
    return m_translatedLanguages.contains(lang) ? lang : english;
}

QJsonArray StoreCatalog::products(qsizetype first, qsizetype count, const QString &lang,
                                  const QUrl &origin) const {
    // Resolved once for the whole page; product(), categories() and link() expect a language that
    // has been through copyLanguage().
    const QString language = copyLanguage(lang);
    QJsonArray page;
    // The range is not cut off at the end of the fixture. With 3 products, first 2 and count 3
    // give the third product and then variants of the first two. A count of 0 gives an empty page;
    // first must not be negative, because the index is turned into a list position.
    for (qsizetype index = first; index < first + count; ++index)
        page.append(product(index, language, origin));
    return page;
}

QString StoreCatalog::link(const QUrl &origin, const QString &path, const QString &copyLanguage) const {
    QUrl url = origin;
    // Replaces whatever path the origin has. For the path /product/mug/ the result ends in
    // /product/mug/ in English and in /product/mug/?lang=de for "de".
    url.setPath(path);
    // WPML's language-as-parameter mode: the default language has no
    // parameter, every translation carries its own.
    if (copyLanguage != english)
        url.setQuery(QUrlQuery{{QStringLiteral("lang"), copyLanguage}});
    return url.toString(QUrl::FullyEncoded);
}

QJsonObject StoreCatalog::product(qsizetype index, const QString &copyLanguage, const QUrl &origin) const {
    // With 4 fixture products, index 9 picks the one at position 1 (9 % 4) as variant 2 (9 / 4).
    // It gets id 100009, "-3" after its slug and " #3" after its name, and a regular price of 2999
    // becomes 3399.
    const Product &base = m_products.at(index % m_products.size());
    // Variant 0 is the fixture product itself; later rounds get ids far above
    // the fixture's, their own slug and a slightly different price.
    const qsizetype variant = index / m_products.size();
    // The index is part of the id, so no two variants share one.
    const int id = variant == 0 ? base.id : int(100000 + index);
    // Counted from the fixture product as number 1, so the first variant ends in "-2".
    const QString slug = variant == 0 ? base.slug : QStringLiteral("%1-%2").arg(base.slug).arg(variant + 1);
    // Between 0 and 400 minor units. Where the index is a multiple of 5 the step is 0 and the
    // variant costs the same as its base.
    const qint64 step = qint64(index % 5) * 100;
    const qint64 regular = variant == 0 ? base.regularPrice : base.regularPrice + step;
    // The sale price moves by the same step as the regular one, so the discount keeps its size.
    const std::optional<qint64> sale =
        !base.salePrice ? std::nullopt
                        : std::optional(variant == 0 ? *base.salePrice : *base.salePrice + step);

    // The fallback works on the copy as a whole: a translation with a name but no description
    // keeps its name and gives an empty description.
    QJsonObject copy = base.copy.value(copyLanguage).toObject();
    if (copy.isEmpty())
        copy = base.copy.value(english).toObject();
    QString name = copy.value(QLatin1String("name")).toString();
    if (variant > 0)
        name += QStringLiteral(" #%1").arg(variant + 1);

    const QString permalink = link(origin, QStringLiteral("/product/%1/").arg(slug), copyLanguage);
    // A product must be both purchasable and in stock to get an add-to-cart URL; otherwise the
    // button text and link lead to the product page.
    const bool orderable = base.purchasable && base.inStock;
    // The image paths use base.slug rather than slug, so variants share the picture of their
    // fixture product.
    QUrl imageUrl = origin;
    imageUrl.setPath(QStringLiteral("/wp-content/uploads/2024/05/%1.webp").arg(base.slug));
    QUrl thumbnailUrl = origin;
    thumbnailUrl.setPath(QStringLiteral("/wp-content/uploads/2024/05/%1-300x300.webp").arg(base.slug));
    QUrl addToCartUrl = origin;
    addToCartUrl.setPath(QStringLiteral("/"));
    addToCartUrl.setQuery(QUrlQuery{{QStringLiteral("add-to-cart"), QString::number(id)}});

    // Fields for which the fixture holds no data are sent as empty, null, false or fixed values
    // instead of being left out, so each product has the same set of keys.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("parent"), 0},
        {QStringLiteral("type"), QStringLiteral("simple")},
        {QStringLiteral("variation"), QString()},
        {QStringLiteral("permalink"), permalink},
        {QStringLiteral("sku"),
         variant == 0 ? base.sku : QStringLiteral("%1-%2").arg(base.sku).arg(variant + 1)},
        {QStringLiteral("short_description"), copy.value(QLatin1String("short_description")).toString()},
        {QStringLiteral("description"), copy.value(QLatin1String("description")).toString()},
        {QStringLiteral("on_sale"), sale.has_value()},
        {QStringLiteral("prices"), prices(regular, sale)},
        {QStringLiteral("price_html"), priceHtml(regular, sale)},
        {QStringLiteral("average_rating"), base.averageRating},
        {QStringLiteral("review_count"), base.reviewCount},
        {QStringLiteral("images"), QJsonArray{QJsonObject{
                                       {QStringLiteral("id"), 5000 + base.id},
                                       {QStringLiteral("src"), imageUrl.toString()},
                                       {QStringLiteral("thumbnail"), thumbnailUrl.toString()},
                                       {QStringLiteral("srcset"), QString()},
                                       {QStringLiteral("sizes"), QString()},
                                       {QStringLiteral("name"), base.slug + QStringLiteral(".webp")},
                                       {QStringLiteral("alt"), name},
                                   }}},
        {QStringLiteral("categories"), categories(base, copyLanguage, origin)},
        {QStringLiteral("tags"), QJsonArray()},
        {QStringLiteral("brands"), QJsonArray()},
        {QStringLiteral("attributes"), QJsonArray()},
        {QStringLiteral("variations"), QJsonArray()},
        {QStringLiteral("grouped_products"), QJsonArray()},
        {QStringLiteral("has_options"), false},
        {QStringLiteral("is_purchasable"), base.purchasable},
        {QStringLiteral("is_in_stock"), base.inStock},
        {QStringLiteral("is_on_backorder"), false},
        {QStringLiteral("low_stock_remaining"), QJsonValue::Null},
        {QStringLiteral("stock_availability"),
         QJsonObject{
             {QStringLiteral("text"), base.inStock ? QString() : QStringLiteral("Out of stock")},
             {QStringLiteral("class"),
              base.inStock ? QStringLiteral("in-stock") : QStringLiteral("out-of-stock")},
         }},
        {QStringLiteral("sold_individually"), true},
        {QStringLiteral("add_to_cart"),
         QJsonObject{
             {QStringLiteral("text"),
              orderable ? QStringLiteral("Add to cart") : QStringLiteral("Read more")},
             {QStringLiteral("description"), QStringLiteral("Add to cart: \u201c%1\u201d").arg(name)},
             {QStringLiteral("url"), orderable ? addToCartUrl.toString() : permalink},
             {QStringLiteral("single_text"), QStringLiteral("Add to cart")},
             {QStringLiteral("minimum"), 1},
             {QStringLiteral("maximum"), 1},
             {QStringLiteral("multiple_of"), 1},
         }},
        {QStringLiteral("extensions"), QJsonObject()},
    };
}

QJsonObject StoreCatalog::prices(qint64 regular, std::optional<qint64> sale) const {
    // The Store API sends amounts as strings of minor units ("2999" is 29.99
    // with a minor unit of 2), so no amount ever passes through a float.
    const qint64 price = sale.value_or(regular);
    // Without a sale, sale_price repeats the regular price, and on_sale in product() tells the
    // cases apart. Regular 2999 with sale 1999 gives price 1999 and sale_price 1999; with no sale
    // the three amounts are 2999.
    return {
        {QStringLiteral("price"), QString::number(price)},
        {QStringLiteral("regular_price"), QString::number(regular)},
        {QStringLiteral("sale_price"), QString::number(price)},
        {QStringLiteral("price_range"), QJsonValue::Null},
        {QStringLiteral("currency_code"), m_currency.code},
        {QStringLiteral("currency_symbol"), m_currency.symbol},
        {QStringLiteral("currency_minor_unit"), m_currency.minorUnit},
        {QStringLiteral("currency_decimal_separator"), m_currency.decimalSeparator},
        {QStringLiteral("currency_thousand_separator"), m_currency.thousandSeparator},
        {QStringLiteral("currency_prefix"), m_currency.prefix},
        {QStringLiteral("currency_suffix"), m_currency.suffix},
    };
}

// Turns minor units into grouped decimal text by working on the digits alone. With a minor unit of
// 2, "," for thousands and "." for decimals, 1234567 splits into "12345" and "67" and comes out as
// 12,345.67. The amount must not be negative, as a minus sign would be counted as a digit.
QString StoreCatalog::amountHtml(qint64 minor) const {
    QString digits = QString::number(minor);
    const int unit = m_currency.minorUnit;
    // Pads until one digit is left before the decimal separator: with a minor unit of 2, 5 becomes
    // "005" and is shown as 0.05.
    if (digits.size() <= unit)
        digits = QString(unit - digits.size() + 1, QLatin1Char('0')) + digits;
    QString whole = digits.left(digits.size() - unit);
    // Works from right to left, so an insertion does not shift the positions still to come.
    // Stopping above 0 keeps a separator from the front: "123" gets none, "123456" gets one.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, m_currency.thousandSeparator);
    // A currency without minor units gets no decimal separator, so 1500 reads 1,500.
    const QString amount = unit == 0 ? whole : whole + m_currency.decimalSeparator + digits.right(unit);
    // The symbol is escaped because it is fixture text placed in markup. Both values go into one
    // arg() call, so a "%2" inside the symbol would not be taken for a placeholder.
    return QStringLiteral("<span class=\"woocommerce-Price-amount amount\"><bdi><span "
                          "class=\"woocommerce-Price-currencySymbol\">%1</span>%2</bdi></span>")
        .arg(m_currency.symbol.toHtmlEscaped(), amount);
}

QString StoreCatalog::priceHtml(qint64 regular, std::optional<qint64> sale) const {
    // The presence of a sale price decides, not its amount, so a sale at 0 is still shown beside
    // the struck-out regular price.
    if (!sale)
        return amountHtml(regular);
    return QStringLiteral("<del aria-hidden=\"true\">%1</del> <ins>%2</ins>")
        .arg(amountHtml(regular), amountHtml(*sale));
}

QJsonArray StoreCatalog::categories(const Product &product, const QString &copyLanguage,
                                    const QUrl &origin) const {
    QJsonArray list;
    // The result follows the order in which the product names its categories, not the order of the
    // catalog.
    for (const QString &slug : product.categories) {
        for (const Category &category : m_categories) {
            if (category.slug != slug)
                continue;
            // A missing translation is not a string, so the English name checked in fromJson()
            // takes its place. The link still carries the requested language.
            const QJsonValue translated = category.names.value(copyLanguage);
            list.append(QJsonObject{
                {QStringLiteral("id"), category.id},
                {QStringLiteral("name"), translated.isString() ? translated : category.names.value(english)},
                {QStringLiteral("slug"), category.slug},
                {QStringLiteral("link"),
                 link(origin, QStringLiteral("/product-category/%1/").arg(category.slug), copyLanguage)},
            });
        }
    }
    return list;
}

} // namespace quolm::devserver
