#pragma once

#include <optional>

class QLabel;
class QObject;

namespace quolm::ui {

// A text line that assistive technology keeps an ear on: a status, read when
// the reader is idle, or an alert, read at once. The kind is the line's style
// role too ("status", "alert"), so the theme tones it the same way.
class LiveRegion {
public:
    enum class Kind { Status, Alert };

    // For a label made by TextLabel::make, marked before it is first shown:
    // assistive technology keeps the interface it got the first time it asked.
    // The kind may change any time after that.
    static void mark(QLabel *label, Kind kind);
    static std::optional<Kind> kindOf(const QObject *label);
    // An alert's text is read out now; a status is read as it changes anyway.
    static void announce(QLabel *label);
};

} // namespace quolm::ui
