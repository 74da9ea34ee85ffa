#pragma once

#include <QSize>
#include <QSvgWidget>

namespace quolm::ui {

// One of the brand's own pictures at a fixed size. Assistive technology reads
// it as a picture named by its text, not as an unnamed pane.
class BrandImage final : public QSvgWidget {
    Q_OBJECT
public:
    enum class Artwork { Panda, Wordmark };

    BrandImage(Artwork artwork, QSize size, const QString &text, QWidget *parent = nullptr);

    // Where the artwork lives among the embedded resources.
    static QString resourcePath(Artwork artwork);
};

} // namespace quolm::ui
