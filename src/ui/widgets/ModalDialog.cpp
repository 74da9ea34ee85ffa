#include "ui/widgets/ModalDialog.h"

#include "ui/widgets/Heading.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/TextLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// The view stays in sight behind the backdrop, darkened enough that the
// panel is plainly what asks to be answered.
QColor backdropColour() {
    QColor colour = palette::bg;
    colour.setAlphaF(0.72);
    return colour;
}

bool takesTabFocus(const QWidget *widget) {
    return widget->isVisible() && widget->isEnabled() && widget->focusProxy() == nullptr &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

} // namespace

ModalDialog::ModalDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_panel(new QFrame(this))
    , m_title(TextLabel::make("modalDialogTitle", "dialogTitle", m_panel))
    , m_body(new QVBoxLayout) {
    setProperty("role", QStringLiteral("modalDialog"));
    setModal(true);
    setWindowModality(Qt::WindowModal);
    // The backdrop is painted here, see-through; without this the window
    // system fills the whole window before it is painted.
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab never stops on the backdrop itself; the dialog takes the focus
    // from code only, when its panel has nothing else to hold it.
    setFocusPolicy(Qt::NoFocus);

    m_panel->setObjectName(QStringLiteral("modalDialogPanel"));
    m_panel->setProperty("role", QStringLiteral("modalPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    Heading::mark(m_title);
    m_title->hide();

    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(20, 20, 20, 20);
    panelLayout->setSpacing(12);
    panelLayout->addWidget(m_title);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    panelLayout->addLayout(m_body);

    // The window follows its owner's size, never the panel's: no minimum
    // from the layout may hold it larger than the window it covers.
    auto *backdrop = new QVBoxLayout(this);
    backdrop->setSizeConstraint(QLayout::SetNoConstraint);
    backdrop->setContentsMargins(0, 24, 0, 24);
    backdrop->addWidget(m_panel, 0, Qt::AlignCenter);
}

ModalDialog::ModalDialog(const QString &title, QWidget *parent)
    : ModalDialog(parent) {
    setTitle(title);
}

QString ModalDialog::title() const {
    return m_title->text();
}

void ModalDialog::setTitle(const QString &title) {
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    setWindowTitle(title);
    setAccessibleName(title);
}

int ModalDialog::widthFor(int windowWidth) {
    if (windowWidth <= 0)
        return maxWidth;
    return qMin(maxWidth, windowWidth * 9 / 10);
}

void ModalDialog::present(QWidget *focus) {
    m_initialFocus = focus;
    open();
}

QList<QWidget *> ModalDialog::focusableControls() const {
    // The focus chain is Tab's order, setTabOrder included; the panel's
    // descendants follow it in that order.
    QList<QWidget *> controls;
    for (QWidget *widget = m_panel->nextInFocusChain(); widget != m_panel;
         widget = widget->nextInFocusChain()) {
        if (m_panel->isAncestorOf(widget) && takesTabFocus(widget))
            controls.append(widget);
        // A chain that does not lead back (a widget taken out of it) ends the walk.
        if (widget == this)
            break;
    }
    return controls;
}

void ModalDialog::setVisible(bool visible) {
    const bool opening = visible && !isVisible();
    const bool closing = !visible && isVisible();
    // Read before the window system hears of the hide: some tell of the
    // deactivation it brings at once.
    const bool wasActive = closing && isActiveWindow();
    if (opening) {
        QWidget *owner = ownerWindow();
        m_returnFocus = QApplication::focusWidget();
        if (!m_returnFocus && owner)
            m_returnFocus = owner->focusWidget();
        coverOwner();
        if (owner) {
            owner->installEventFilter(this);
            m_watchedOwner = owner;
        }
    }
    QDialog::setVisible(visible);
    if (closing && !isVisible())
        giveFocusBack(wasActive);
    if (!opening || !isVisible())
        return;
    QWidget *focus = m_initialFocus;
    m_initialFocus = nullptr;
    if (focus && m_panel->isAncestorOf(focus))
        focus->setFocus(Qt::PopupFocusReason);
    else
        focusFirstControl();
}

void ModalDialog::giveFocusBack(bool wasActive) {
    if (m_watchedOwner)
        m_watchedOwner->removeEventFilter(this);
    m_watchedOwner = nullptr;
    QWidget *back = m_returnFocus;
    m_returnFocus = nullptr;
    if (!back)
        return;
    back->setFocus(Qt::PopupFocusReason);
    // Closing the active window hands the keyboard to the window the focus
    // goes back to, not to whatever the window system picks next.
    if (wasActive && !back->window()->isActiveWindow())
        back->window()->activateWindow();
}

QWidget *ModalDialog::ownerWindow() const {
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void ModalDialog::coverOwner() {
    const QWidget *owner = ownerWindow();
    QRect area;
    if (owner)
        area = owner->geometry();
    else if (const QScreen *shown = screen())
        area = shown->availableGeometry();
    if (area.isEmpty())
        return;
    // The width first, so the panel is laid out once at its final size.
    m_panel->setFixedWidth(widthFor(area.width()));
    setGeometry(area);
}

void ModalDialog::focusFirstControl() {
    const QList<QWidget *> controls = focusableControls();
    if (controls.isEmpty())
        setFocus(Qt::PopupFocusReason);
    else
        controls.first()->setFocus(Qt::PopupFocusReason);
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_watchedOwner && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        coverOwner();
    return QDialog::eventFilter(watched, event);
}

bool ModalDialog::focusNextPrevChild(bool next) {
    const QList<QWidget *> controls = focusableControls();
    if (controls.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // The control that holds the focus, or holds the widget that does.
    const QWidget *focused = QApplication::focusWidget();
    qsizetype at = controls.indexOf(focused);
    if (at < 0) {
        for (qsizetype i = 0; i < controls.size(); ++i) {
            if (controls.at(i)->isAncestorOf(focused))
                at = i;
        }
    }
    qsizetype target;
    if (at < 0)
        target = next ? 0 : controls.size() - 1;
    else
        target = (at + (next ? 1 : controls.size() - 1)) % controls.size();
    controls.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (!m_busy)
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalDialog::closeEvent(QCloseEvent *event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ModalDialog::mousePressEvent(QMouseEvent *event) {
    event->accept();
    // Presses on the panel that no control inside took arrive here too.
    if (m_busy || m_panel->geometry().contains(event->position().toPoint()))
        return;
    reject();
}

void ModalDialog::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), backdropColour());
}

void ModalDialog::resizeEvent(QResizeEvent *event) {
    m_panel->setFixedWidth(widthFor(width()));
    QDialog::resizeEvent(event);
}

} // namespace quolm::ui
