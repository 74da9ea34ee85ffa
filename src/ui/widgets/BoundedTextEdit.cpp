#include "ui/widgets/BoundedTextEdit.h"

#include "ui/widgets/TextLimit.h"

#include <QMimeData>
#include <QTextCursor>

namespace quolm::ui {

BoundedTextEdit::BoundedTextEdit(QWidget *parent)
    : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &BoundedTextEdit::trimOverflow);
}

BoundedTextEdit::BoundedTextEdit(qsizetype maxLength, QWidget *parent)
    : BoundedTextEdit(parent) {
    m_maxLength = maxLength;
}

void BoundedTextEdit::setMaxLength(std::optional<qsizetype> maxLength) {
    if (maxLength == m_maxLength)
        return;
    m_maxLength = maxLength;
    trimOverflow();
}

bool BoundedTextEdit::canInsertFromMimeData(const QMimeData *source) const {
    if (m_taker && source && (source->hasUrls() || source->hasImage()))
        return true;
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void BoundedTextEdit::insertFromMimeData(const QMimeData *source) {
    if (source && m_taker && m_taker(source))
        return;
    if (!source || !source->hasText())
        return;
    QString text = source->text();
    if (m_maxLength) {
        const QTextCursor cursor = textCursor();
        const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart();
        const qsizetype room = qMax<qsizetype>(0, *m_maxLength - (toPlainText().size() - replaced));
        text = TextLimit::truncated(text, room);
    }
    insertPlainText(text);
}

void BoundedTextEdit::trimOverflow() {
    if (m_trimming || !m_maxLength)
        return;
    const QString text = toPlainText();
    QTextCursor cursor = textCursor();
    // What arrived last sits just before the cursor: that is what goes. A
    // cut that would fall inside a pair takes the whole pair (an emoji
    // typed one unit short of the limit goes entirely).
    const TextLimit::Cut cut = TextLimit::overflow(text, cursor.position(), *m_maxLength);
    if (cut.empty())
        return;
    m_trimming = true;
    cursor.setPosition(int(cut.start));
    cursor.setPosition(int(cut.end), QTextCursor::KeepAnchor);
    // One step with the edit that overflowed: undo takes back both.
    cursor.joinPreviousEditBlock();
    cursor.removeSelectedText();
    cursor.endEditBlock();
    setTextCursor(cursor);
    m_trimming = false;
    Q_EMIT textChanged();
}

} // namespace quolm::ui
