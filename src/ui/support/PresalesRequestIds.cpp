/*
 * Draws four 32-bit numbers from the system generator and joins them into one fixed-length id.
 */
#include "ui/support/PresalesRequestIds.h"

#include <QRandomGenerator>

namespace quolm::ui {

QString PresalesRequestIds::next() {
    QRandomGenerator *random = QRandomGenerator::system();
    return fromNumbers({random->generate(), random->generate(), random->generate(), random->generate()});
}

QString PresalesRequestIds::fromNumbers(const std::array<quint32, 4> &numbers) {
    QString id;
    // Four numbers at 8 digits each; 255 is written as 000000ff.
    id.reserve(32);
    // Leading zeros keep every id the same length.
    for (const quint32 number : numbers)
        id += QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0'));
    return id;
}

} // namespace quolm::ui
