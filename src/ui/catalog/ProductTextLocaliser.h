#pragma once

#include <QString>

namespace quolm::ui {

// One text node of the store's product copy in the interface language. The
// store translates its copy itself into every language but Russian; there
// the product-text table and a few patterns of the facts table (counts,
// values, "<package> — …" titles) stand in. Every language then falls back
// to the design system's phrase translation. Only the trimmed phrase is
// replaced: the white space around it stays, since it separates the node
// from its neighbours.
class ProductTextLocaliser final {
public:
    static QString localise(const QString &value, const QString &languageCode);

private:
    static QString russian(const QString &phrase);
};

} // namespace quolm::ui
