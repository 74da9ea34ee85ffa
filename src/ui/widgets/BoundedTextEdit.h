#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <optional>

namespace quolm::ui {

// A plain text area that never holds more than its limit of characters
// (UTF-16 units, as the server counts them), however the text arrives:
// typed, pasted, dropped, composed by an input method or undone. A paste
// keeps what fits. No cut ever leaves half of a surrogate pair behind.
class BoundedTextEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    // Without a limit until one is set.
    explicit BoundedTextEdit(QWidget *parent = nullptr);
    explicit BoundedTextEdit(qsizetype maxLength, QWidget *parent = nullptr);

    std::optional<qsizetype> maxLength() const { return m_maxLength; }
    // A lower limit cuts the text that is there at once.
    void setMaxLength(std::optional<qsizetype> maxLength);

    // Sees every paste and drop first; when it answers true it has taken the
    // content and nothing is inserted (files handed to an upload, say).
    using MimeTaker = std::function<bool(const QMimeData *source)>;
    void setMimeTaker(MimeTaker taker) { m_taker = std::move(taker); }

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    void trimOverflow();

    std::optional<qsizetype> m_maxLength;
    MimeTaker m_taker;
    bool m_trimming = false;
};

} // namespace quolm::ui
