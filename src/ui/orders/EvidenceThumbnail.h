#pragma once

#include "async/AbortController.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QString>

namespace quolm::ui {

class CoreApi;

// One completion screenshot, small: fetched from the evidence endpoint as
// soon as it is built, shown 180 × 110 cropped to fill with rounded corners,
// and "…" until then or when the fetch fails. A click on a loaded one shows
// the full image in a ScreenshotViewer. The fetch ends with the thumbnail,
// and the image goes with it.
class EvidenceThumbnail final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int thumbnailWidth = 180;
    static constexpr int thumbnailHeight = 110;
    static constexpr int cornerRadius = 8;

    EvidenceThumbnail(CoreApi &api, QString evidenceId, QWidget *parent = nullptr);
    ~EvidenceThumbnail() override;

    const QString &evidenceId() const { return m_evidenceId; }
    bool loaded() const { return !m_image.isNull(); }
    const QImage &image() const { return m_image; }
    // What the thumbnail shows in place of an image.
    static QString placeholderText() { return QStringLiteral("…"); }

    QSize sizeHint() const override { return {thumbnailWidth, thumbnailHeight}; }

Q_SIGNALS:
    // The fetch ended: loaded or not.
    void finished(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetch(CoreApi &api);
    void openViewer();

    QString m_evidenceId;
    QImage m_image;
    AbortController m_abort;
};

} // namespace quolm::ui
