#pragma once

#include "ui/widgets/ModalDialog.h"

#include <QImage>
#include <QSize>

class QLabel;
class QPushButton;

namespace quolm::ui {

// An image attachment over the whole window, named by its file name: scaled
// down to fit within 90 % of the window's width and 85 % of its height,
// never up. Any click closes it, on the image as on the backdrop, and so do
// its "×" button and Escape; the image goes with the dialog.
class AttachmentPreview final : public ModalDialog {
    Q_OBJECT
public:
    AttachmentPreview(const QImage &image, const QString &name, QWidget *parent = nullptr);

    // The room the image may take in a window of that size.
    static QSize roomFor(const QSize &window);
    QSize shownSize() const;
    QPushButton *closeButton() const { return m_close; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitImage();

    QImage m_image;
    QLabel *m_shown;
    QPushButton *m_close;
};

} // namespace quolm::ui
