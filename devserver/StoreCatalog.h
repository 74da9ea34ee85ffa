#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace quolm::devserver {

// The website store's products as the WooCommerce Store API lists them,
// built from the store fixture: the copy in the language asked for, prices
// in minor units, categories, images and links on the website origin. A
// catalog can be stretched past the fixture: the extra products repeat the
// fixture's packages as numbered variants with their own ids, slugs and
// prices, so large catalogs look like a real store's.
class StoreCatalog {
public:
    // The fixture compiled into the server.
    static QString embeddedFixturePath() { return QStringLiteral(":/quolm/devserver/store-products.json"); }

    // Reads and checks a store fixture; nullopt with error (when given) saying
    // what is wrong and where.
    static std::optional<StoreCatalog> load(const QString &path, QString *error = nullptr);
    static std::optional<StoreCatalog> fromJson(const QByteArray &json, QString *error = nullptr);

    qsizetype fixtureSize() const { return m_products.size(); }

    // The copy a `lang` value is served in: the language itself where the
    // website has a translation, English for everything else (a language the
    // site does not translate, a missing or unknown `lang`), as WPML does.
    QString copyLanguage(const QString &lang) const;

    // Products [first, first + count) of a catalog of the given size; index i
    // is the fixture's product i, then variants. origin is the website's
    // scheme, host and port.
    QJsonArray products(qsizetype first, qsizetype count, const QString &lang, const QUrl &origin) const;

private:
    struct Category {
        int id = 0;
        QString slug;
        QJsonObject names;
    };
    struct Product {
        int id = 0;
        QString slug;
        QString sku;
        qint64 regularPrice = 0;
        std::optional<qint64> salePrice;
        QStringList categories;
        bool inStock = true;
        bool purchasable = true;
        QString averageRating;
        int reviewCount = 0;
        QJsonObject copy;
    };
    struct Currency {
        QString code;
        QString symbol;
        int minorUnit = 2;
        QString decimalSeparator;
        QString thousandSeparator;
        QString prefix;
        QString suffix;
    };

    QJsonObject product(qsizetype index, const QString &copyLanguage, const QUrl &origin) const;
    QJsonObject prices(qint64 regular, std::optional<qint64> sale) const;
    QString priceHtml(qint64 regular, std::optional<qint64> sale) const;
    QString amountHtml(qint64 minor) const;
    QJsonArray categories(const Product &product, const QString &copyLanguage, const QUrl &origin) const;
    QString link(const QUrl &origin, const QString &path, const QString &copyLanguage) const;

    Currency m_currency;
    QStringList m_translatedLanguages;
    QList<Category> m_categories;
    QList<Product> m_products;
};

} // namespace quolm::devserver
