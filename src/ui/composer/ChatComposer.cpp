#include "ui/composer/ChatComposer.h"

#include "ui/composer/ChatComposerAccessible.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/BoundedTextEdit.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(ChatComposer *composer) {
    return new ChatComposerAccessible(composer);
}

bool isSendKey(const QKeyEvent *event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           event->modifiers().testFlag(Qt::ControlModifier);
}

} // namespace

ChatComposer::ChatComposer(CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_label(TextLabel::make("chatComposerLabel", "fieldLabel", this))
    , m_input(new BoundedTextEdit(this))
    , m_hint(TextLabel::make("chatComposerHint", "hint", this))
    , m_status(TextLabel::make("chatComposerStatus", "status", this))
    , m_send(new QPushButton(this)) {
    installAccessibleFactory<ChatComposer, &accessibleFor>();
    setObjectName(QStringLiteral("chatComposer"));
    setAttribute(Qt::WA_StyledBackground);
    // Named for assistive technology only: the text area says what it is
    // through its placeholder.
    m_label->hide();
    m_label->setBuddy(m_input);
    m_input->setObjectName(QStringLiteral("chatComposerInput"));
    m_input->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_input->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The composer sets the height; the text area must not make the
    // composer claim the spare height of the view around it.
    m_input->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_input->setProperty("invalid", false);
    LiveRegion::mark(m_status, LiveRegion::Kind::Status);
    m_send->setObjectName(QStringLiteral("chatComposerSend"));
    m_send->setProperty("variant", QStringLiteral("primary"));
    setProperty("busy", false);

    // The hint and the status line share the width left of the button.
    auto *footer = new QGridLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setVerticalSpacing(2);
    footer->addWidget(m_hint, 0, 0);
    footer->addWidget(m_status, 1, 0);
    footer->addWidget(m_send, 0, 1, 2, 1, Qt::AlignBottom);
    footer->setColumnStretch(0, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_input);
    layout->addLayout(footer);

    m_heightTimer.setSingleShot(true);
    m_heightTimer.setInterval(0);
    connect(&m_heightTimer, &QTimer::timeout, this, &ChatComposer::updateHeight);
    m_input->installEventFilter(this);
    m_input->viewport()->installEventFilter(this);
    connect(m_input, &QPlainTextEdit::textChanged, this, &ChatComposer::onTextChanged);
    connect(m_send, &QPushButton::clicked, this, &ChatComposer::submit);
    connect(&m_language, &CurrentLanguage::changed, this, [this] {
        render();
        updateHeight();
    });
    render();
    updateHeight();
}

QString ChatComposer::value() const {
    return m_input->toPlainText();
}

void ChatComposer::setValue(const QString &text) {
    if (text == m_input->toPlainText())
        return;
    m_value = text;
    m_input->setPlainText(text);
    m_input->moveCursor(QTextCursor::End);
}

void ChatComposer::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    render();
    ChatComposerAccessible::notifyBusyChanged(this);
}

void ChatComposer::setInputDisabled(bool disabled) {
    if (disabled == m_inputDisabled)
        return;
    m_inputDisabled = disabled;
    render();
}

void ChatComposer::setSendDisabled(bool disabled) {
    if (disabled == m_sendDisabled)
        return;
    m_sendDisabled = disabled;
    render();
}

void ChatComposer::setErrorText(const QString &text) {
    if (text == m_errorText)
        return;
    m_errorText = text;
    render();
    LiveRegion::announce(m_status);
}

void ChatComposer::setPlaceholder(const QString &text) {
    if (text == m_placeholder)
        return;
    m_placeholder = text;
    render();
}

void ChatComposer::setMaximumLength(std::optional<qsizetype> maxLength) {
    m_input->setMaxLength(maxLength);
}

std::optional<qsizetype> ChatComposer::maximumLength() const {
    return m_input->maxLength();
}

void ChatComposer::setMimeTaker(std::function<bool(const QMimeData *source)> taker) {
    m_input->setMimeTaker(std::move(taker));
}

QPlainTextEdit *ChatComposer::input() const {
    return m_input;
}

bool ChatComposer::composing() const {
    if (!m_composing)
        return false;
    // The text area commits a pre-edit itself when it loses focus, without
    // an input method event: the pre-edit still in the layout is what
    // counts.
    const QTextLayout *layout = m_input->textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

bool ChatComposer::canSend() const {
    return sendable() && !composing();
}

bool ChatComposer::sendable() const {
    return !m_sending && !m_inputDisabled && !m_sendDisabled && !value().trimmed().isEmpty();
}

void ChatComposer::submit() {
    if (canSend())
        Q_EMIT sendRequested();
}

void ChatComposer::render() {
    const auto tr = [this](const char *key) { return m_language.translate(QString::fromLatin1(key)); };
    const bool error = !m_errorText.isEmpty();
    const QString label = tr("chat.label");
    TextLabel::setText(m_label, label);
    setAccessibleName(label);
    m_input->setAccessibleName(label);
    m_input->setPlaceholderText(m_placeholder.isEmpty() ? tr("chat.placeholder") : m_placeholder);
    m_input->setEnabled(!m_inputDisabled);
    TextLabel::setText(m_hint, tr("chat.shortcut"));
    TextLabel::setText(m_status, m_sending ? tr("chat.sendingKept")
                                 : error   ? m_errorText
                                           : tr("chat.draftKept"));
    LiveRegion::mark(m_status, error ? LiveRegion::Kind::Alert : LiveRegion::Kind::Status);
    m_input->setAccessibleDescription(m_hint->text() + QLatin1Char('\n') + m_status->text());
    const QString button = m_sending ? tr("chat.sending") : error ? tr("chat.retry") : tr("chat.send");
    m_send->setText(button);
    m_send->setAccessibleName(button);
    Theme::setStyleProperty(m_input, "invalid", error);
    Theme::setStyleProperty(this, "state", error ? QStringLiteral("error") : QString());
    Theme::setStyleProperty(this, "busy", m_sending);
    renderButton();
}

void ChatComposer::renderButton() {
    // A pre-edit does not turn the button off: a click commits it first.
    m_send->setEnabled(sendable());
}

void ChatComposer::onTextChanged() {
    // Read again on every call: a cut to the maximum length runs inside
    // the change that overflowed, and only its result is the value.
    const QString shown = m_input->toPlainText();
    renderButton();
    updateHeight();
    if (shown == m_value)
        return;
    m_value = shown;
    Q_EMIT valueChanged(shown);
}

void ChatComposer::updateHeight() {
    m_heightTimer.stop();
    const QTextDocument *document = m_input->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The frame and padding the theme gives the text area, with the
    // document's own margins: the box around the lines.
    const int chrome = m_input->height() - m_input->contentsRect().height();
    const qreal margin = document->documentMargin();
    const int box = chrome + int(std::ceil(2 * margin));
    const int lineHeight = QFontMetrics(m_input->font()).lineSpacing();
    const int minimum = std::clamp(2 * lineHeight + box, minimumInputHeight, maximumInputHeight);
    // The last block's rectangle carries the bottom margin already.
    qreal lines = margin;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += layout->blockBoundingRect(block).height();
    const int content = chrome + int(std::ceil(lines));
    m_input->setVerticalScrollBarPolicy(content > maximumInputHeight ? Qt::ScrollBarAlwaysOn
                                                                     : Qt::ScrollBarAlwaysOff);
    m_input->setFixedHeight(std::clamp(content, minimum, maximumInputHeight));
}

void ChatComposer::scheduleHeight() {
    if (!m_heightTimer.isActive())
        m_heightTimer.start();
}

bool ChatComposer::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Ctrl+Enter belongs to the composer, whatever shortcut the window
        // has for it.
        if (watched == m_input && isSendKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (watched == m_input && isSendKey(static_cast<QKeyEvent *>(event))) {
            submit();
            return true;
        }
        break;
    case QEvent::InputMethod:
        if (watched == m_input)
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        break;
    case QEvent::Resize:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Polish:
    case QEvent::Show:
        scheduleHeight();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quolm::ui
