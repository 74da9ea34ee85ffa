#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

#include <array>
#include <optional>

namespace quolm::ui {

// A text label that keeps its measurements while nothing they depend on has
// changed. A word-wrapping QLabel lays its text out anew for every size a
// layout asks about, and layouts ask several times per pass and again after
// every polish or invalidation: on a screen of paragraphs that is most of
// the work before its first frame.
class MeasuredLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // What QLabel's measurements read. Anything else that changes them
    // (a style sheet, a text size) reaches the label through one of these.
    struct Inputs {
        QString text;
        QFont font;
        QMargins contentsMargins;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        int minimumWidth = 0;
        int maximumWidth = 0;
        int dpi = 0;
        Qt::Alignment alignment;
        Qt::TextFormat format = Qt::PlainText;
        bool wordWrap = false;
        bool hasBuddy = false;

        bool operator==(const Inputs &other) const = default;
    };

    Inputs currentInputs() const;
    // Forgets what was measured when an input has changed since.
    void refresh() const;

    struct Height {
        int width = -1;
        int height = 0;
    };

    mutable Inputs m_inputs;
    mutable std::optional<QSize> m_sizeHint;
    mutable std::optional<QSize> m_minimumSizeHint;
    mutable std::array<Height, 4> m_heights;
    mutable std::size_t m_nextHeight = 0;
};

} // namespace quolm::ui
