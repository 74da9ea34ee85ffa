/*
 * Keeps one text and emits the change signal after storing it, skipping equal texts.
 */
#include "ui/voice/VoiceMessageLine.h"

namespace quolm::ui {

VoiceMessageLine::VoiceMessageLine(QObject *parent)
    : QObject(parent) {}

void VoiceMessageLine::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed(m_text);
}

} // namespace quolm::ui
