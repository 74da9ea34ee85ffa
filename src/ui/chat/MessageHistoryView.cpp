#include "ui/chat/MessageHistoryView.h"

#include "ui/chat/MessageDelegate.h"
#include "ui/chat/MessageListModel.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/Palette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

namespace quolm::ui {
namespace {

// After the last step of a drag on the window's edge: the messages wrap
// again once, not at every pixel.
constexpr int rewrapDelayMs = 100;

} // namespace

MessageHistoryView::MessageHistoryView(MessageListModel &model, const CurrentLanguage &language,
                                       QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_language(language)
    , m_delegate(new MessageDelegate(this)) {
    setObjectName(QStringLiteral("messageHistory"));
    setModel(&m_model);
    setItemDelegate(m_delegate);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown: the rows keep one width, so the bar coming with the
    // first long conversation does not wrap every message a second time.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // All at once: opening at the newest message needs every row's height.
    setLayoutMode(SinglePass);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    connect(m_delegate, &MessageDelegate::attachmentActivated, this,
            [this](const QModelIndex &index, int which) { Q_EMIT attachmentActivated(index.row(), which); });
    // Another message in focus starts at its default part.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        m_focusedPart = -1;
        showFocusedPart();
    });
    m_rewrap.setSingleShot(true);
    m_rewrap.setInterval(rewrapDelayMs);
    connect(&m_rewrap, &QTimer::timeout, this, [this] {
        if (viewport()->width() != m_laidOutWidth)
            scheduleDelayedItemsLayout();
    });

    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { m_followsEnd = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followsEnd)
            bar->setValue(maximum);
    });
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { holdPlace(); });
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_model.rowCount() == 0) {
            // The next messages are another conversation's: it opens at
            // its newest.
            m_followsEnd = true;
            m_anchor = QPersistentModelIndex();
        }
    });
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_followsEnd = true;
        m_anchor = QPersistentModelIndex();
    });
    connect(&m_language, &CurrentLanguage::changed, this, [this] {
        retranslate();
        relayout();
    });
    retranslate();
    fitHeight();
    fitBackground();
}

void MessageHistoryView::doItemsLayout() {
    m_laidOutWidth = viewport()->width();
    QListView::doItemsLayout();
    const QModelIndex anchor = m_anchor;
    m_anchor = QPersistentModelIndex();
    if (!anchor.isValid() || m_followsEnd)
        return;
    const int moved = visualRect(anchor).top() - m_anchorTop;
    if (moved != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + moved);
}

void MessageHistoryView::setEmptyTextKey(QString key) {
    if (key == m_emptyTextKey)
        return;
    m_emptyTextKey = std::move(key);
    viewport()->update();
}

void MessageHistoryView::setNameKey(QString key) {
    m_nameKey = std::move(key);
    retranslate();
}

void MessageHistoryView::setAttachmentsEnabled(bool enabled) {
    if (enabled == m_delegate->attachmentsEnabled())
        return;
    m_delegate->setAttachmentsEnabled(enabled);
    viewport()->update();
}

void MessageHistoryView::updateGeometries() {
    QListView::updateGeometries();
    // Qt steps by the first row's height; a wheel notch moves three lines.
    verticalScrollBar()->setSingleStep(fontMetrics().lineSpacing());
}

void MessageHistoryView::verticalScrollbarValueChanged(int) {
    // Qt would move the hovered row under a still mouse here, repainting the
    // two rows; bubbles have no hover look, and the model has nothing more
    // to fetch.
}

void MessageHistoryView::keyPressEvent(QKeyEvent *event) {
    // Messages that came while the view had the focus: the first arrow
    // lands on the newest one in sight.
    if (startAtNewestInSight() && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(current.data(Qt::DisplayRole).toString());
        event->accept();
        return;
    }
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool press =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (current.isValid() && press && plain) {
        activateFocusedPart();
        event->accept();
        return;
    }
    const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (current.isValid() && sideways && plain &&
        !current.data(MessageListModel::AttachmentsRole).toStringList().isEmpty()) {
        moveFocusedPart(event->key() == Qt::Key_Right ? 1 : -1);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MessageHistoryView::focusInEvent(QFocusEvent *event) {
    startAtNewestInSight();
    QListView::focusInEvent(event);
}

bool MessageHistoryView::startAtNewestInSight() {
    if (currentIndex().isValid() || m_model.rowCount() == 0)
        return false;
    // The keyboard starts at the newest message in sight, not at the oldest
    // of the conversation, and nothing scrolls for it.
    QModelIndex start = indexAt(QPoint(viewport()->width() / 2, viewport()->height() - 1));
    if (!start.isValid())
        start = m_model.index(m_model.rowCount() - 1);
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(start, QItemSelectionModel::NoUpdate);
    setAutoScroll(scrolls);
    return true;
}

int MessageHistoryView::partsOfCurrent() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return 0;
    return int(current.data(MessageListModel::AttachmentsRole).toStringList().size()) +
           (current.data(MessageListModel::OffersToggleRole).toBool() ? 1 : 0);
}

int MessageHistoryView::focusedPartOfCurrent() const {
    const int parts = partsOfCurrent();
    if (parts == 0)
        return -1;
    if (m_focusedPart >= 0 && m_focusedPart < parts)
        return m_focusedPart;
    const int attachments = int(currentIndex().data(MessageListModel::AttachmentsRole).toStringList().size());
    // The button is the last part when offered; without it the first
    // attachment.
    return parts > attachments ? attachments : 0;
}

int MessageHistoryView::ringedPart() const {
    const QModelIndex current = currentIndex();
    const bool attachments =
        current.isValid() && !current.data(MessageListModel::AttachmentsRole).toStringList().isEmpty();
    return attachments ? focusedPartOfCurrent() : -1;
}

void MessageHistoryView::showFocusedPart() {
    const int part = ringedPart();
    if (part == m_delegate->focusedPart())
        return;
    m_delegate->setFocusedPart(part);
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

bool MessageHistoryView::moveFocusedPart(int step) {
    const int from = focusedPartOfCurrent();
    const int to = from + step;
    // No wrapping: the ends stay where they are.
    if (from < 0 || to < 0 || to >= partsOfCurrent())
        return false;
    m_focusedPart = to;
    showFocusedPart();
    return true;
}

void MessageHistoryView::activateFocusedPart() {
    const QModelIndex current = currentIndex();
    const int attachments = int(current.data(MessageListModel::AttachmentsRole).toStringList().size());
    const int part = focusedPartOfCurrent();
    if (attachments == 0 || part == attachments) {
        m_model.toggleTranslation(current.row());
        return;
    }
    if (part >= 0 && m_delegate->attachmentsEnabled())
        Q_EMIT attachmentActivated(current.row(), part);
}

void MessageHistoryView::paintEvent(QPaintEvent *event) {
    // The current message may have gained or lost parts since the keys
    // last moved among them.
    m_delegate->setFocusedPart(ringedPart());
    if (viewport()->testAttribute(Qt::WA_OpaquePaintEvent)) {
        QPainter background(viewport());
        background.fillRect(event->rect(), viewport()->palette().brush(viewport()->backgroundRole()));
    }
    QListView::paintEvent(event);
    if (m_model.rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette::textMuted);
    painter.setFont(font());
    painter.drawText(viewport()->rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                     m_language.translate(m_emptyTextKey));
}

void MessageHistoryView::changeEvent(QEvent *event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitHeight();
        relayout();
    }
}

bool MessageHistoryView::viewportEvent(QEvent *event) {
    // The viewport's own palette: a style sheet may give it another.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::Polish)
        fitBackground();
    return QListView::viewportEvent(event);
}

void MessageHistoryView::resizeEvent(QResizeEvent *event) {
    QListView::resizeEvent(event);
    // A list lays itself out again only when its height changes; messages
    // wrap to the width.
    if (viewport()->width() != m_laidOutWidth)
        m_rewrap.start();
}

void MessageHistoryView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                     const QList<int> &roles) {
    // The list lays itself out again after any change of a row (a
    // translation shown, a failure noted may change its height).
    holdPlace();
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void MessageHistoryView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
    holdPlace();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void MessageHistoryView::retranslate() {
    setAccessibleName(m_language.translate(m_nameKey));
    viewport()->update();
}

void MessageHistoryView::fitBackground() {
    // On a solid background the view paints it itself, so a scroll moves
    // what is painted and paints only the strip that comes into sight.
    const QBrush brush = viewport()->palette().brush(viewport()->backgroundRole());
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent,
                             brush.style() == Qt::SolidPattern && brush.color().alpha() == 255);
}

void MessageHistoryView::fitHeight() {
    setFixedHeight(visibleBodyLines * fontMetrics().lineSpacing() + 2 * frameWidth());
}

void MessageHistoryView::relayout() {
    m_delegate->clearCache();
    scheduleDelayedItemsLayout();
}

void MessageHistoryView::holdPlace() {
    if (m_followsEnd || m_anchor.isValid() || m_model.rowCount() == 0)
        return;
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    if (!top.isValid())
        return;
    m_anchor = top;
    m_anchorTop = visualRect(top).top();
}

} // namespace quolm::ui
