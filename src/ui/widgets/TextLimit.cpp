#include "ui/widgets/TextLimit.h"

namespace quolm::ui {

qsizetype TextLimit::boundaryAtOrBefore(const QString &text, qsizetype position) {
    if (position <= 0)
        return 0;
    if (position >= text.size())
        return text.size();
    if (text.at(position).isLowSurrogate() && text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

QString TextLimit::truncated(const QString &text, qsizetype maxUnits) {
    if (text.size() <= maxUnits)
        return text;
    return text.left(boundaryAtOrBefore(text, qMax<qsizetype>(0, maxUnits)));
}

TextLimit::Cut TextLimit::overflow(const QString &text, qsizetype cursor, qsizetype maxUnits) {
    const qsizetype over = text.size() - maxUnits;
    if (over <= 0)
        return {text.size(), text.size()};
    if (cursor >= over && cursor <= text.size())
        return {boundaryAtOrBefore(text, cursor - over), cursor};
    return {boundaryAtOrBefore(text, maxUnits), text.size()};
}

} // namespace quolm::ui
