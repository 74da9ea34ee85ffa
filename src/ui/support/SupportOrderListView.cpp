/*
 * Shows the order cards and leads both ways of using a card's button, the delegate's click and the
 * opening keys, into contact(). That method asks the model whether the row can be contacted and
 * emits the order's id. Selection is off, so the current index alone says which card the keyboard
 * acts on.
 */
#include "ui/support/SupportOrderListView.h"

#include "ui/support/SupportOrderCardDelegate.h"
#include "ui/support/SupportOrderListModel.h"

#include <QKeyEvent>

namespace quolm::ui {

SupportOrderListView::SupportOrderListView(SupportOrderListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new SupportOrderCardDelegate(this)) {
    setModel(&m_model);
    setItemDelegate(m_delegate);
    // The view measures one card and uses its size for the rest, so card height must not depend on
    // the row's content.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, the view gets mouse moves only while a button is held down.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAttribute(Qt::WA_Hover);

    connect(m_delegate, &SupportOrderCardDelegate::buttonClicked, this, [this](const QModelIndex &index) {
        // A disabled button takes no click, focus included.
        if (!m_model.canContact(index.row()))
            return;
        setCurrentIndex(index);
        contact(index);
    });
}

QRect SupportOrderListView::buttonRect(const QModelIndex &index) const {
    QStyleOptionViewItem option;
    // Takes the font from the view's own item option, so the rectangle is computed with the font
    // the items are given.
    initViewItemOption(&option);
    return SupportOrderCardDelegate::buttonRect(visualRect(index), option.font, index);
}

void SupportOrderListView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex current = currentIndex();
    const bool opens =
        event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return || event->key() == Qt::Key_Space;
    // Shift and the keypad modifier are not excluded, so Shift+Enter and the keypad's Enter open
    // the conversation too, while Ctrl+Enter goes to the base class.
    if (!opens || !current.isValid() ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    // Taken even when the button is disabled: the list's own handling would
    // activate the row or toggle a selection it does not have.
    contact(current);
    event->accept();
}

void SupportOrderListView::contact(const QModelIndex &index) {
    // The keyboard path arrives here without having checked the row; only the click path has done
    // so.
    if (!index.isValid() || !m_model.canContact(index.row()))
        return;
    Q_EMIT contactRequested(m_model.orderAt(index.row()).id);
}

} // namespace quolm::ui
