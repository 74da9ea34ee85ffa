#pragma once

class QFont;
class QString;

namespace quolm::ui {

// The whole pixels a text needs to be painted unelided in that font. Integer
// metrics round the width to the nearest pixel, so a box made exactly that
// wide can be a fraction too narrow, and the painter elides its last
// characters.
class TextAdvance {
public:
    static int of(const QFont &font, const QString &text);
};

} // namespace quolm::ui
