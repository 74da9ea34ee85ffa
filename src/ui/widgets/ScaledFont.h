#pragma once

#include <QFont>

namespace quolm::ui {

// A font a step larger or smaller than the one a painted row starts from,
// in whichever unit that font is sized; never below 9 pixels.
class ScaledFont final {
public:
    static QFont of(const QFont &base, qreal factor, QFont::Weight weight = QFont::Normal);
};

} // namespace quolm::ui
