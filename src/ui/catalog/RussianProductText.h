#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

// The store's product copy in Russian, which the website store itself does
// not translate: one entry per trimmed English text of the copy (package
// names, product titles, the labels and counts of the facts table, the rule
// sentences and short descriptions). Entries holding "%s" are texts like any
// other: they match only that literal text. Built on first use.
class RussianProductText final {
public:
    static std::optional<QString> find(const QString &english);
    static const QHash<QString, QString> &entries();
    // The carry and loot packages, whose names also start longer titles
    // ("<package> — <game> (<platform>)").
    static const QStringList &titledPackages();
};

} // namespace quolm::ui
