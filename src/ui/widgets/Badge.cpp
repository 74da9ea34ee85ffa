/*
 * Derives both the label's text and its visibility from one count, so setCount() is the place
 * where they change together.
 */
#include "ui/widgets/Badge.h"

namespace quolm::ui {

Badge::Badge(QWidget *parent)
    : QLabel(parent) {
    setProperty("role", QStringLiteral("badge"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Matches the initial count of 0 until setCount() is called.
    hide();
}

QString Badge::textFor(int count) {
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

void Badge::setCount(int count) {
    m_count = count;
    setText(textFor(count));
    setVisible(count > 0);
}

} // namespace quolm::ui
