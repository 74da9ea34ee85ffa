#pragma once

#include <QString>

namespace quolm::ui {

// Length limits counted in UTF-16 units, as the server counts them, that
// never cut a character in half: a surrogate pair is kept whole or dropped
// whole.
class TextLimit {
public:
    // The longest start of text that fits in maxUnits.
    static QString truncated(const QString &text, qsizetype maxUnits);
    // Where a cut at or before position falls so that no pair is split: one
    // unit earlier when position would land between the halves of a pair.
    static qsizetype boundaryAtOrBefore(const QString &text, qsizetype position);
};

} // namespace quolm::ui
