/*
 * Answers a layout's size questions from a cache and falls back on QLabel's own calculation on a
 * miss. The three measuring methods call refresh() first, which compares the label's current
 * inputs with the stored ones and drops the cached results on any difference. No setter has to be
 * intercepted that way.
 */
#include "ui/widgets/MeasuredLabel.h"

namespace quolm::ui {

MeasuredLabel::MeasuredLabel(QWidget *parent)
    : QLabel(parent) {}

MeasuredLabel::Inputs MeasuredLabel::currentInputs() const {
    Inputs inputs;
    inputs.text = text();
    inputs.font = font();
    inputs.contentsMargins = contentsMargins();
    inputs.margin = margin();
    inputs.indent = indent();
    inputs.frameWidth = frameWidth();
    inputs.minimumWidth = minimumWidth();
    inputs.maximumWidth = maximumWidth();
    inputs.dpi = logicalDpiY();
    inputs.alignment = alignment();
    inputs.format = textFormat();
    inputs.wordWrap = wordWrap();
    inputs.hasBuddy = buddy() != nullptr;
    return inputs;
}

void MeasuredLabel::refresh() const {
    Inputs inputs = currentInputs();
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    m_sizeHint.reset();
    m_minimumSizeHint.reset();
    // Emptied slots carry width -1, which matches no real width.
    m_heights.fill({});
}

QSize MeasuredLabel::sizeHint() const {
    refresh();
    if (!m_sizeHint)
        m_sizeHint = QLabel::sizeHint();
    return *m_sizeHint;
}

QSize MeasuredLabel::minimumSizeHint() const {
    refresh();
    if (!m_minimumSizeHint)
        m_minimumSizeHint = QLabel::minimumSizeHint();
    return *m_minimumSizeHint;
}

int MeasuredLabel::heightForWidth(int width) const {
    refresh();
    for (const Height &known : m_heights) {
        if (known.width == width)
            return known.height;
    }
    const int height = QLabel::heightForWidth(width);
    m_heights[m_nextHeight] = {width, height};
    // The slots are reused in turn: after index 3 comes 0, so a fifth new width replaces the
    // first.
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

} // namespace quolm::ui
