#pragma once

#include <Qt>

class QWidget;

namespace quolm::ui {

// An empty, named container a view keeps for a widget another part makes
// (the caption panel, the overlay launch control): its layout takes the
// widget. It starts hidden; its view shows it while it holds one.
class WidgetPlace {
public:
    static QWidget *make(const char *name, Qt::Orientation orientation, QWidget *parent);
    static bool holdsWidget(const QWidget *place);
};

} // namespace quolm::ui
