/*
 * Shows one image in a modal dialog and keeps it fitted to the window. The original image is kept
 * in m_image, and fitImage derives the displayed pixmap and the panel width from it on each resize
 * or move, so repeated resizing does not add up scaling losses. A mouse press that reaches the
 * dialog, or the close button, ends it through reject.
 */
#include "ui/support/AttachmentPreview.h"

#include "ui/support/AttachmentText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

constexpr int panelMargin = 8;

} // namespace

AttachmentPreview::AttachmentPreview(const QImage &image, const QString &name, QWidget *parent)
    : ModalDialog(name, parent)
    , m_image(image)
    , m_shown(new QLabel(panel()))
    , m_close(new QPushButton(AttachmentText::closeMark(), panel())) {
    setObjectName(QStringLiteral("attachmentPreview"));
    panel()->layout()->setContentsMargins(panelMargin, panelMargin, panelMargin, panelMargin);

    m_close->setObjectName(QStringLiteral("attachmentPreviewClose"));
    m_close->setAccessibleName(AttachmentText::closeName());
    m_close->setToolTip(AttachmentText::closeName());
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_shown->setObjectName(QStringLiteral("attachmentPreviewImage"));
    m_shown->setAccessibleName(name);
    m_shown->setAlignment(Qt::AlignCenter);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(m_close);
    body()->addLayout(closeRow);
    body()->addWidget(m_shown, 0, Qt::AlignCenter);
    fitImage();
}

// Integer arithmetic: a window of 1000 by 800 leaves room for 900 by 680.
QSize AttachmentPreview::roomFor(const QSize &window) {
    return {window.width() * 9 / 10, window.height() * 85 / 100};
}

QSize AttachmentPreview::shownSize() const {
    return m_shown->pixmap().size();
}

void AttachmentPreview::mousePressEvent(QMouseEvent *event) {
    // Presses on the image and the name reach the dialog too: the labels
    // take none.
    event->accept();
    reject();
}

void AttachmentPreview::resizeEvent(QResizeEvent *event) {
    ModalDialog::resizeEvent(event);
    fitImage();
}

bool AttachmentPreview::eventFilter(QObject *watched, QEvent *event) {
    // The base class goes first because its handling resets the panel width; fitImage then widens
    // the panel again for the image.
    const bool handled = ModalDialog::eventFilter(watched, event);
    // Following the window sets the panel back to a dialog's width.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        fitImage();
    return handled;
}

void AttachmentPreview::fitImage() {
    // Before the dialog is shown its own size is not yet the window's, so the parent's window is
    // measured instead.
    QSize window = size();
    if (isHidden() && parentWidget())
        window = parentWidget()->window()->size();
    const QSize room = roomFor(window);
    QImage shown = m_image;
    // With room for 900 by 680, an image of 1800 by 680 becomes 900 by 340, while one of 300 by
    // 200 stays as it is. An empty room skips scaling, which would give a null image.
    if (!room.isEmpty() && (shown.width() > room.width() || shown.height() > room.height()))
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (shownSize() != shown.size())
        m_shown->setPixmap(QPixmap::fromImage(shown));
    // Both side margins are added so that the image is not squeezed: 900 pixels of image need a
    // panel of at least 916.
    panel()->setFixedWidth(qMax(widthFor(window.width()), shown.width() + 2 * panelMargin));
}

} // namespace quolm::ui
