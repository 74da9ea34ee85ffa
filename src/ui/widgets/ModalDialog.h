#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QFrame;
class QLabel;
class QVBoxLayout;

namespace quolm::ui {

// A dialog that holds the customer's attention until it is answered. It is
// a frameless window-modal window laid exactly over its owner's window, a dim
// backdrop that lets the view show through, with the panel in the middle: at
// most `maxWidth` wide (90 % of a narrower window), the title as a heading,
// then the content top to bottom in body().
//
// While it is open the keyboard stays inside the panel: Tab and Shift+Tab
// go round its controls, Escape, the window's close button and a press on
// the backdrop cancel it, except while it is busy, so a request it started
// is not cut off. Once closed, the focus goes back to where it was before.
class ModalDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int maxWidth = 400;

    explicit ModalDialog(QWidget *parent = nullptr);
    ModalDialog(const QString &title, QWidget *parent);

    // Also the dialog's accessible name and window title; empty hides the line.
    QString title() const;
    void setTitle(const QString &title);

    QVBoxLayout *body() const { return m_body; }
    QFrame *panel() const { return m_panel; }
    QLabel *titleLabel() const { return m_title; }

    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }

    // Shows the dialog over its window with the focus on `focus`, or on the
    // first control of the panel that takes it.
    void present(QWidget *focus = nullptr);

    // The panel's width for a window of that width.
    static int widthFor(int windowWidth);

    // The controls Tab reaches inside the panel, in Tab order: shown, enabled
    // and taking focus by Tab, buttons, fields, lists and links alike.
    QList<QWidget *> focusableControls() const;

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The window it covers: its parent's, or none.
    QWidget *ownerWindow() const;
    void coverOwner();
    void focusFirstControl();
    // The closing half of opening: the owner no longer followed, the focus
    // back where it was.
    void giveFocusBack(bool wasActive);

    QFrame *m_panel;
    QLabel *m_title;
    QVBoxLayout *m_body;
    bool m_busy = false;
    QPointer<QWidget> m_initialFocus;
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_watchedOwner;
};

} // namespace quolm::ui
