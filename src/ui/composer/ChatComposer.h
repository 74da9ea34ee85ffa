#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMimeData;
class QPlainTextEdit;
class QPushButton;

namespace quolm::ui {

class BoundedTextEdit;
class CurrentLanguage;

// The message input of both chats: a text area that grows with its text up
// to a ceiling, a shortcut hint, a status line and the send button. It sends
// nothing itself: the chat around it keeps the value (in a draft), answers
// `sendRequested` and tells it whether a send runs or failed.
//
// Enter inserts a line break; Ctrl+Enter or the button asks for a send, which
// is refused while a send runs, while the composer or sending is disabled,
// while an input method is composing and while the text is blank.
class ChatComposer final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumInputHeight = 72;
    static constexpr int maximumInputHeight = 160;

    explicit ChatComposer(CurrentLanguage &language, QWidget *parent = nullptr);

    QString value() const;
    // Showing the text that is already there changes nothing (cursor,
    // selection and undo history stay); a different text replaces it, with
    // the cursor at its end. A text cut to the maximum length is reported
    // through valueChanged, so the caller's copy stays what is shown.
    void setValue(const QString &text);

    bool sending() const { return m_sending; }
    void setSending(bool sending);
    bool inputDisabled() const { return m_inputDisabled; }
    void setInputDisabled(bool disabled);
    bool sendDisabled() const { return m_sendDisabled; }
    void setSendDisabled(bool disabled);
    // Empty: no error. The text is shown as given (already translated).
    const QString &errorText() const { return m_errorText; }
    void setErrorText(const QString &text);
    // Empty: the dictionary's "chat.placeholder".
    void setPlaceholder(const QString &text);
    // In UTF-16 units; none: no limit.
    void setMaximumLength(std::optional<qsizetype> maxLength);
    std::optional<qsizetype> maximumLength() const;

    // Pastes and drops reach it before the text area inserts anything: the
    // pre-sales chat takes pasted files as attachments. None by default.
    void setMimeTaker(std::function<bool(const QMimeData *source)> taker);

    // The text area, for focus.
    QPlainTextEdit *input() const;
    // An input method holds a pre-edit (an unfinished composition).
    bool composing() const;
    bool canSend() const;
    // What Ctrl+Enter and the button do: emits sendRequested when canSend.
    void submit();

Q_SIGNALS:
    // The customer's edits only, never a setValue that showed its text.
    void valueChanged(const QString &text);
    void sendRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    // Not sending, not disabled, something to send.
    bool sendable() const;
    void renderButton();
    void onTextChanged();
    // Sizes the text area to its text between the minimum and the ceiling.
    void updateHeight();
    // For changes the text area lays itself out for afterwards (its width,
    // its font): the height follows once that is done.
    void scheduleHeight();

    CurrentLanguage &m_language;
    QLabel *m_label;
    BoundedTextEdit *m_input;
    QLabel *m_hint;
    QLabel *m_status;
    QPushButton *m_send;
    QTimer m_heightTimer;
    QString m_value;
    QString m_errorText;
    QString m_placeholder;
    bool m_sending = false;
    bool m_inputDisabled = false;
    bool m_sendDisabled = false;
    bool m_composing = false;
};

} // namespace quolm::ui
