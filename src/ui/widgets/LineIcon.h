#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace quolm::ui {

// The client's line icons (20 × 20 on a 24 grid, stroke 1.8, round caps and
// joins), drawn in one colour. The SVG files paint with "currentColor", which
// is filled in here because Qt's SVG renderer has no notion of it.
class LineIcon {
public:
    // A name of a file in resources/icons without ".svg".
    static QIcon icon(const QString &name, const QColor &color, int size = 20);
    // The normal state in `color`, the checked and active states in `active`.
    static QIcon stateful(const QString &name, const QColor &color, const QColor &active, int size = 20);
};

} // namespace quolm::ui
