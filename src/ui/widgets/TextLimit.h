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
    // What must go when text is over maxUnits, as [start, end): the overflow
    // just before the cursor, where what arrived last sits, or everything
    // past the limit when the cursor stands too early for that. Empty when
    // the text fits.
    struct Cut {
        qsizetype start = 0;
        qsizetype end = 0;
        bool empty() const { return start == end; }
    };
    static Cut overflow(const QString &text, qsizetype cursor, qsizetype maxUnits);
    // Where a cut at or before position falls so that no pair is split: one
    // unit earlier when position would land between the halves of a pair.
    static qsizetype boundaryAtOrBefore(const QString &text, qsizetype position);
};

} // namespace quolm::ui
