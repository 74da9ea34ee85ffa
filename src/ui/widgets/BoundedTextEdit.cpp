#include "ui/widgets/BoundedTextEdit.h"

#include <QMimeData>
#include <QTextCursor>

namespace quolm::ui {

BoundedTextEdit::BoundedTextEdit(qsizetype maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &BoundedTextEdit::trimOverflow);
}

void BoundedTextEdit::insertFromMimeData(const QMimeData *source) {
    if (!source || !source->hasText())
        return;
    const QTextCursor cursor = textCursor();
    const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart();
    const qsizetype room = qMax<qsizetype>(0, m_maxLength - (toPlainText().size() - replaced));
    QString text = source->text();
    // A pair cut in half would leave a lone surrogate behind.
    if (text.size() > room && room > 0 && text.at(room - 1).isHighSurrogate())
        text.truncate(room - 1);
    else
        text.truncate(room);
    insertPlainText(text);
}

void BoundedTextEdit::trimOverflow() {
    if (m_trimming)
        return;
    const qsizetype over = toPlainText().size() - m_maxLength;
    if (over <= 0)
        return;
    m_trimming = true;
    // What arrived last sits just before the cursor: that is what goes.
    QTextCursor cursor = textCursor();
    const int position = cursor.position();
    if (position >= over) {
        cursor.setPosition(position - int(over));
        cursor.setPosition(position, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(int(m_maxLength));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    setTextCursor(cursor);
    m_trimming = false;
    Q_EMIT textChanged();
}

} // namespace quolm::ui
