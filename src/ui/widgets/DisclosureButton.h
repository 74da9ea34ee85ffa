#pragma once

#include <QToolButton>

namespace quolm::ui {

// The button that shows or folds away the content below it: checked while
// the content is shown, with an arrow pointing down then and right while
// folded. Assistive technology hears a button that is expanded or collapsed,
// whose press action works it like a click.
class DisclosureButton final : public QToolButton {
    Q_OBJECT
public:
    explicit DisclosureButton(QWidget *parent = nullptr);
};

} // namespace quolm::ui
