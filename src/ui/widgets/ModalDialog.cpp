#include "ui/widgets/ModalDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace quolm::ui {

ModalDialog::ModalDialog(QWidget *parent)
    : QDialog(parent)
    , m_body(new QVBoxLayout(this)) {
    setProperty("role", QStringLiteral("modalDialog"));
    setModal(true);
    setWindowModality(Qt::WindowModal);
    m_body->setContentsMargins(20, 20, 20, 20);
    m_body->setSpacing(12);
}

int ModalDialog::widthFor(int windowWidth) {
    if (windowWidth <= 0)
        return maxWidth;
    return qMin(maxWidth, windowWidth * 9 / 10);
}

void ModalDialog::present(QWidget *focus) {
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    setFixedWidth(widthFor(owner ? owner->width() : 0));
    // QDialog places it over the middle of its window as it first shows.
    open();
    if (focus)
        focus->setFocus(Qt::PopupFocusReason);
    else
        focusNextChild();
}

void ModalDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && m_busy) {
        event->accept();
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

} // namespace quolm::ui
