#pragma once

#include <QPushButton>

namespace quolm::ui {

// A push button that stays down while on (a mute, a mode). Its owner sets
// the flag from the state it shows; a click only asks for the change
// (`clicked`), so the button never shows a state its owner has not taken,
// even when the change fails. Assistive technology hears a button, pressed
// while on, whose press action is that click.
class ToggleButton final : public QPushButton {
    Q_OBJECT
public:
    explicit ToggleButton(QWidget *parent = nullptr);

    void setOn(bool on) { setChecked(on); }
    bool isOn() const { return isChecked(); }

protected:
    void nextCheckState() override {}
};

} // namespace quolm::ui
