#include "ui/widgets/LengthValidator.h"

#include "ui/widgets/TextLimit.h"

namespace quolm::ui {

LengthValidator::LengthValidator(qsizetype maxUnits, QObject *parent)
    : QValidator(parent)
    , m_maxUnits(maxUnits) {}

QValidator::State LengthValidator::validate(QString &input, int &position) const {
    const qsizetype over = input.size() - m_maxUnits;
    if (over <= 0)
        return Acceptable;
    // What arrived last sits just before the cursor: that is what goes.
    if (position >= over) {
        const qsizetype end = position;
        qsizetype start = end - over;
        if (start > 0 && input.at(start).isLowSurrogate() && input.at(start - 1).isHighSurrogate())
            --start;
        input.remove(start, end - start);
        position = int(start);
    } else {
        input = TextLimit::truncated(input, m_maxUnits);
        position = qMin(position, int(input.size()));
    }
    return Acceptable;
}

} // namespace quolm::ui
