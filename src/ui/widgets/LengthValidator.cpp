/*
 * Trims input that is too long in place instead of refusing it, so validate() always answers
 * Acceptable.
 */
#include "ui/widgets/LengthValidator.h"

#include "ui/widgets/TextLimit.h"

namespace quolm::ui {

LengthValidator::LengthValidator(qsizetype maxUnits, QObject *parent)
    : QValidator(parent)
    , m_maxUnits(maxUnits) {}

QValidator::State LengthValidator::validate(QString &input, int &position) const {
    const TextLimit::Cut cut = TextLimit::overflow(input, position, m_maxUnits);
    if (!cut.empty()) {
        input.remove(cut.start, cut.end - cut.start);
        // With units 8 to 10 cut, a cursor at 9 or 10 lands on 8.
        if (position > cut.start)
            position = int(qMax(cut.start, position - (cut.end - cut.start)));
    }
    return Acceptable;
}

} // namespace quolm::ui
