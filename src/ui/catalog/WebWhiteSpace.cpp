/*
 * Tests UTF-16 units one at a time and narrows a view by moving both ends inwards past white
 * space, without copying the text.
 */
#include "ui/catalog/WebWhiteSpace.h"

namespace quolm::ui {

bool WebWhiteSpace::is(QChar c) {
    const char16_t unit = c.unicode();
    if (unit <= 0x20)
        return unit == 0x20 || (unit >= 0x09 && unit <= 0x0d);
    switch (unit) {
    case 0x00a0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202f:
    case 0x205f:
    case 0x3000:
    case 0xfeff:
        return true;
    default:
        return unit >= 0x2000 && unit <= 0x200a;
    }
}

QStringView WebWhiteSpace::trimmed(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && is(text[begin]))
        ++begin;
    // Stops at begin, so a text of white space alone ends as an empty view.
    while (end > begin && is(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace quolm::ui
