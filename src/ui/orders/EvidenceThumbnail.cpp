/*
 * Downloads one screenshot by its id and paints it as a button that can be clicked once the image
 * is there. The constructor starts fetch() as a detached coroutine, which fills m_image, enables
 * the button and emits finished(). Painting and opening the viewer both branch on loaded(), that
 * is, on m_image being non-null. The destructor aborts the request, and fetch() checks after its
 * wait that the object is still there before it touches a member.
 */
#include "ui/orders/EvidenceThumbnail.h"

#include "common/Detached.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/CompletionReviewText.h"
#include "ui/orders/ScreenshotViewer.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace quolm::ui {

EvidenceThumbnail::EvidenceThumbnail(CoreApi &api, QString evidenceId, QWidget *parent)
    : QAbstractButton(parent)
    , m_evidenceId(std::move(evidenceId)) {
    setObjectName(QStringLiteral("completionThumbnail"));
    setAccessibleName(CompletionReviewText::screenshotName());
    // The accessible name is set on its own above, so the "…" is not what a screen reader
    // announces.
    setText(placeholderText());
    setFixedSize(thumbnailWidth, thumbnailHeight);
    setCursor(Qt::PointingHandCursor);
    // Nothing to show larger until the image is here.
    setEnabled(false);
    connect(this, &QAbstractButton::clicked, this, &EvidenceThumbnail::openViewer);
    // Started last because a QCoro task runs at once up to its first suspension, and by then the
    // widget has to be set up.
    runDetached(fetch(api));
}

EvidenceThumbnail::~EvidenceThumbnail() {
    // The fetch resumes with a failure and touches nothing of this object.
    m_abort.abort();
}

QCoro::Task<> EvidenceThumbnail::fetch(CoreApi &api) {
    const QPointer<EvidenceThumbnail> self(this);
    QImage image;
    try {
        RequestOptions options;
        options.signal = m_abort.signal();
        auto request = api.authorizedRequest(QStringLiteral("/api/v1/worker/evidence/") +
                                                 HttpClient::encodeComponent(m_evidenceId),
                                             std::move(options));
        const HttpResponse response = co_await std::move(request);
        // A refused response and bytes that do not decode both leave the image null, so both end
        // in finished(false).
        if (response.ok())
            image = QImage::fromData(response.body);
    } catch (...) {
        // Aborted because the thumbnail went away, or failed: it stays "…".
        co_return;
    }
    // The pointer is tested first because m_abort is itself a member. The second test covers the
    // time inside the destructor, when the QPointer is not cleared yet.
    if (!self || m_abort.aborted())
        co_return;
    m_image = std::move(image);
    if (loaded()) {
        setText(QString());
        setEnabled(true);
    }
    update();
    Q_EMIT finished(loaded());
}

void EvidenceThumbnail::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Half a pixel inwards puts a one-pixel line on pixel centres, which keeps the edge sharp.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, cornerRadius, cornerRadius);
    if (!loaded()) {
        // The style sheet's background and text colours of the thumbnail.
        painter.fillPath(outline, palette().color(QPalette::Button));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, placeholderText());
        return;
    }
    // Cropped to fill: the image scaled until it covers the frame, centred.
    const QSizeF covering = QSizeF(m_image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 1920 × 1080 image covers the 180 × 110 frame at about 195.6 × 110, so x starts near -7.8
    // and the clip cuts that much from each side.
    const QRectF target((width() - covering.width()) / 2, (height() - covering.height()) / 2,
                        covering.width(), covering.height());
    painter.setClipPath(outline);
    painter.drawImage(target, m_image);
    if (hasFocus()) {
        // The focus ring is centred on the outline, so with the clip still set its outer half
        // would be lost.
        painter.setClipping(false);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(outline);
    }
}

void EvidenceThumbnail::openViewer() {
    if (!loaded())
        return;
    // The viewer is a child of the thumbnail and goes with it at the latest; closing it deletes it
    // earlier, so repeated clicks leave no hidden viewers behind.
    auto *viewer = new ScreenshotViewer(m_image, this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->open();
}

} // namespace quolm::ui
