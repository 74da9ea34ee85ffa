#pragma once

#include <QString>

namespace quolm::ui {

// The store's HTML copy as the plain text the price list shows: the document
// without its scripts, styles and noscript blocks, every text node localised
// (ProductTextLocaliser), " · " after each table cell, a line feed after each
// paragraph, list item, heading, table row, list and table, then the white
// space tidied (runs of spaces and tabs as one space, no space around a line
// feed, at most one empty line, trimmed).
//
// The copy comes from outside: any text gives a text, in time linear in its
// length, whatever its nesting depth, stray tags or broken entities.
class HtmlText final {
public:
    static QString plainText(const QString &html, const QString &languageCode);
};

} // namespace quolm::ui
