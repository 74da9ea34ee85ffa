#pragma once

#include <QToolButton>

namespace quolm::ui {

// One entry of the side column's navigation: a button that stays checked
// while its view is the current one. Assistive technology hears a page tab,
// selected while its view is current, whose press action is the click that
// opens the view.
class NavigationEntry final : public QToolButton {
    Q_OBJECT
public:
    explicit NavigationEntry(QWidget *parent = nullptr);
};

} // namespace quolm::ui
