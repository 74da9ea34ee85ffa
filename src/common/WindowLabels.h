#pragma once

#include <QString>

namespace quolm::labels {

// Labels of the Host's windows; commands check their caller against them.
inline const QString main = QStringLiteral("main");
inline const QString voiceCaptions = QStringLiteral("voice-captions");
inline const QString voiceControls = QStringLiteral("voice-controls");

} // namespace quolm::labels
