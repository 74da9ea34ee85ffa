#pragma once

#include <QJsonObject>
#include <QString>

namespace quolm::ui {

// The kind of service a product is, for the price list's tabs: the source's
// own `kind` when it names one, else read from the product's slug, its link
// and its categories' slugs.
class CatalogKind final {
public:
    static inline const QString carry = QStringLiteral("carry");
    static inline const QString companion = QStringLiteral("companion");
    static inline const QString fun = QStringLiteral("fun");

    static QString of(const QJsonObject &product);
    // "fun" when the text holds "fun", "challenge" or "loot" and "connect"
    // with at most one character between them; else "companion" when it holds
    // "companion" or "hourly"; else "carry". Letters compare without regard to
    // case, ASCII letters only, as the store's scripts compare them.
    static QString fromText(const QString &text);
};

} // namespace quolm::ui
