/*
 * Builds a dialog that shows one image, shrunk to fit the screen if needed, above a close button.
 */
#include "ui/orders/ScreenshotViewer.h"

#include "ui/orders/CompletionReviewText.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quolm::ui {

ScreenshotViewer::ScreenshotViewer(const QImage &image, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("screenshotViewer"));
    const QString name = CompletionReviewText::screenshotName();
    setWindowTitle(name);
    setAccessibleName(name);

    // Used only when there is no primary screen. Otherwise the limit is 90% of the available area:
    // 1920x1080 gives 1728x972.
    QSize room(1280, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        room = screen->availableSize() * 0.9;
    QImage shown = image;
    // Either side being too large is enough, and a smaller image is never enlarged. With a limit
    // of 1728x972, a 3456x972 image becomes 1728x486.
    if (shown.width() > room.width() || shown.height() > room.height())
        shown = shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("screenshotViewerImage"));
    m_image->setAccessibleName(name);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setPixmap(QPixmap::fromImage(shown));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setAccessibleName(close->text());
    // The Close button has the reject role, so it arrives as rejected and ends the dialog just as
    // Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_image, 1);
    layout->addWidget(buttons);
}

QSize ScreenshotViewer::shownSize() const {
    // The size after any shrinking, not that of the image passed in.
    return m_image->pixmap().size();
}

} // namespace quolm::ui
