#pragma once

#include <QDialog>
#include <QImage>

class QLabel;

namespace quolm::ui {

// A completion screenshot at full size, inside the client: the image is
// scaled down only where it is larger than the screen allows. Escape or the
// close button ends it.
class ScreenshotViewer final : public QDialog {
    Q_OBJECT
public:
    explicit ScreenshotViewer(const QImage &image, QWidget *parent = nullptr);

    QSize shownSize() const;

private:
    QLabel *m_image;
};

} // namespace quolm::ui
