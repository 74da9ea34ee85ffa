#include "ui/chat/ConversationListView.h"

#include "ui/chat/ConversationAction.h"
#include "ui/chat/ConversationCardDelegate.h"
#include "ui/chat/ConversationCardLayout.h"
#include "ui/chat/ConversationListModel.h"

#include <QAccessible>
#include <QKeyEvent>

namespace quolm::ui {

ConversationListView::ConversationListView(ConversationListModel &model, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new ConversationCardDelegate(this)) {
    setModel(&m_model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    viewport()->setAttribute(Qt::WA_Hover);

    connect(m_delegate, &ConversationCardDelegate::actionClicked, this,
            [this](const QModelIndex &index, const QString &channel) {
                // A disabled button takes no click, focus included.
                if (!canOpen(index, channel))
                    return;
                setCurrentAction(channel);
                activate(index, channel);
            });
    // A card that goes takes the current action with it.
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!currentIndex().isValid() && !m_action.isEmpty()) {
            m_action.clear();
            publishAction(false);
        }
    });
}

void ConversationListView::setCurrentAction(const QString &channel) {
    const QString next = !currentIndex().isValid()                   ? QString()
                         : channel == ConversationListModel::support ? ConversationListModel::support
                                                                     : ConversationListModel::team;
    if (next == m_action)
        return;
    m_action = next;
    publishAction(true);
}

QString ConversationListView::currentActionText() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return {};
    return current.data(Qt::AccessibleTextRole).toString();
}

QRect ConversationListView::actionRect(const QModelIndex &index, const QString &channel) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return ConversationCardLayout(visualRect(index), option.font).button(channel);
}

void ConversationListView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentAction(ConversationListModel::team);
        break;
    case Qt::Key_Right:
        setCurrentAction(ConversationListModel::support);
        break;
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        activate(current, m_action);
        break;
    default:
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ConversationListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QListView::currentChanged(current, previous);
    // A card is entered on its team action. The view itself tells assistive
    // technology of the new card.
    m_action = current.isValid() ? ConversationListModel::team : QString();
    publishAction(false);
}

bool ConversationListView::canOpen(const QModelIndex &index, const QString &channel) const {
    return index.isValid() && !channel.isEmpty() && m_model.action(index.row(), channel).enabled;
}

void ConversationListView::activate(const QModelIndex &index, const QString &channel) {
    if (!canOpen(index, channel))
        return;
    Q_EMIT openConversationRequested(m_model.orderAt(index.row()).id, channel);
}

void ConversationListView::publishAction(bool announce) {
    const QModelIndex current = currentIndex();
    m_model.setFocusedAction(current.isValid() ? m_model.orderAt(current.row()).id : QString(), m_action);
    if (current.isValid())
        update(current);
    if (announce && current.isValid() && hasFocus())
        announceFocus(current);
    Q_EMIT currentActionChanged();
}

void ConversationListView::announceFocus(const QModelIndex &index) {
    if (!QAccessible::isActive())
        return;
    // The card stays the same while its action moves, and a reader speaks
    // up for a new focus only: the focus is said to be there again, under
    // the card's new name.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(index.row(), 0) : nullptr;
    if (!cell)
        return;
    const int child = list->indexOfChild(cell);
    QAccessibleEvent nameChanged(this, QAccessible::NameChanged);
    nameChanged.setChild(child);
    QAccessible::updateAccessibility(&nameChanged);
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(child);
    QAccessible::updateAccessibility(&focus);
}

} // namespace quolm::ui
