#pragma once

#include <QPushButton>

namespace quolm::ui {

// A button that talks while it is held: the pointer held on it, or Space or
// Enter held while it has the focus. Every hold gives one `talkDown` and
// one `talkUp`: the keyboard's auto-repeat presses add nothing, and a hold
// ends, however it ends (release, pointer cancel, the pointer leaving, the
// focus leaving, the button hidden or disabled), with exactly one `talkUp`.
// There is never a `talkUp` without its `talkDown`.
class HoldToTalkButton final : public QPushButton {
    Q_OBJECT
public:
    explicit HoldToTalkButton(QWidget *parent = nullptr);

    bool held() const { return m_held; }

Q_SIGNALS:
    void talkDown();
    void talkUp();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void begin();
    void end();

    bool m_held = false;
};

} // namespace quolm::ui
