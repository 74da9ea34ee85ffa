#pragma once

#include <QPushButton>

namespace quolm::ui {

// A button that talks while it is held: held down by the pointer or by Space
// (key repeat adds nothing), it gives one talkDown; the pointer let go or
// moved off it, the key released, the focus or the window lost, the button
// hidden or disabled, it gives one talkUp. Every talkDown is followed by one
// talkUp, so the microphone never stays open behind the person's back.
class HoldToTalkButton final : public QPushButton {
    Q_OBJECT
public:
    explicit HoldToTalkButton(QWidget *parent = nullptr);

    bool held() const { return m_held; }

Q_SIGNALS:
    void talkDown();
    void talkUp();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void hold();
    void letGo();

    bool m_held = false;
};

} // namespace quolm::ui
