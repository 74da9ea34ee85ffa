#pragma once

#include <QPlainTextEdit>

namespace quolm::ui {

// A plain text area that never holds more than its limit of characters
// (UTF-16 units, as the server counts them), however the text arrives:
// typed, pasted, dropped or undone. A paste keeps what fits.
class BoundedTextEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit BoundedTextEdit(qsizetype maxLength, QWidget *parent = nullptr);

    qsizetype maxLength() const { return m_maxLength; }

protected:
    void insertFromMimeData(const QMimeData *source) override;

private:
    void trimOverflow();

    qsizetype m_maxLength;
    bool m_trimming = false;
};

} // namespace quolm::ui
