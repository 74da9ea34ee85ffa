#pragma once

#include <QDialog>

class QVBoxLayout;

namespace quolm::ui {

// A dialog that holds the customer's attention until it is answered: modal
// over its window, at most `maxWidth` wide (90 % of a narrower window), its
// content top to bottom in body(). Escape and the window's close button
// cancel it, except while it is busy, so a request it started is not cut off.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 400;

    explicit ModalDialog(QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }

    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    // Shows the dialog modal over its window, sized for it, with the focus
    // on `focus` (or on the first control that takes it).
    void present(QWidget *focus = nullptr);

    // The width for a window of that width.
    static int widthFor(int windowWidth);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QVBoxLayout *m_body;
    bool m_busy = false;
};

} // namespace quolm::ui
