#include "app/FirstPaintWatch.h"

#include <QEvent>
#include <QWidget>

namespace quolm::app {

FirstPaintWatch::FirstPaintWatch(QWidget &widget)
    : QObject(&widget) {
    widget.installEventFilter(this);
}

bool FirstPaintWatch::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Paint) {
        // Nothing more to watch: later paints cost no filter call.
        watched->removeEventFilter(this);
        Q_EMIT painting();
    }
    return false;
}

} // namespace quolm::app
