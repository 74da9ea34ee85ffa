#include "ui/widgets/WidgetPlace.h"

#include <QBoxLayout>
#include <QWidget>

#include <algorithm>

namespace quolm::ui {

QWidget *WidgetPlace::make(const char *name, Qt::Orientation orientation, QWidget *parent) {
    auto *place = new QWidget(parent);
    place->setObjectName(QString::fromLatin1(name));
    auto *layout = new QBoxLayout(
        orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, place);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    place->hide();
    return place;
}

bool WidgetPlace::holdsWidget(const QWidget *place) {
    const QObjectList &children = place->children();
    return std::any_of(children.cbegin(), children.cend(),
                       [](const QObject *child) { return child->isWidgetType(); });
}

} // namespace quolm::ui
