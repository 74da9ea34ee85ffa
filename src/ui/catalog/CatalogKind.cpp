/*
 * Sorts a product into a service kind by searching its texts for keywords. of() prefers a
 * non-empty kind sent with the product; otherwise it joins slug, link and category slugs for
 * fromText(), which lowers the ASCII letters once and tests the keywords in order of precedence.
 */
#include "ui/catalog/CatalogKind.h"

#include "ui/catalog/ProductField.h"

#include <QJsonArray>
#include <QStringList>

namespace quolm::ui {
namespace {

QString asciiLowerCase(const QString &text) {
    QString lower = text;
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lower;
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

// "loot", at most one character that is no line break, then "connect".
bool holdsLootConnect(const QString &text) {
    static const QString loot = QStringLiteral("loot");
    static const QString connect = QStringLiteral("connect");
    // A later "loot" may fit where the first does not: "loot-box loot-connect" matches at the
    // second.
    for (qsizetype at = text.indexOf(loot); at >= 0; at = text.indexOf(loot, at + 1)) {
        const qsizetype after = at + loot.size();
        if (QStringView(text).sliced(after).startsWith(connect))
            return true;
        // The size check keeps sliced(after + 1) in range. "loot-connect" passes here,
        // "loot--connect" does not.
        if (after < text.size() && !isLineBreak(text[after]) &&
            QStringView(text).sliced(after + 1).startsWith(connect))
            return true;
    }
    return false;
}

} // namespace

QString CatalogKind::of(const QJsonObject &product) {
    const QJsonValue own = product.value(QLatin1String("kind"));
    if (own.isString() && !own.toString().isEmpty())
        return own.toString();

    QStringList parts{ProductField::text(product.value(QLatin1String("slug"))),
                      ProductField::text(product.value(QLatin1String("permalink")))};
    for (const QJsonValue &category : product.value(QLatin1String("categories")).toArray())
        parts.append(ProductField::text(category.toObject().value(QLatin1String("slug"))));
    // Dropping empty parts keeps the gap between neighbours at one space, which holdsLootConnect()
    // still bridges when one part ends in "loot" and the next starts with "connect".
    parts.removeAll(QString());
    return fromText(parts.join(u' '));
}

QString CatalogKind::fromText(const QString &text) {
    const QString lower = asciiLowerCase(text);
    // Tested before companion, so "companion-challenge" is fun.
    if (lower.contains(QLatin1String("fun")) || lower.contains(QLatin1String("challenge")) ||
        holdsLootConnect(lower))
        return fun;
    if (lower.contains(QLatin1String("companion")) || lower.contains(QLatin1String("hourly")))
        return companion;
    return carry;
}

} // namespace quolm::ui
