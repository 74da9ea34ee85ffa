/*
 * Puts up a modal password prompt and turns whichever way it closes into one answer that a
 * coroutine waits for. ask() creates the dialog, keeps its own handle on the shared answer and
 * suspends; submit() or a rejection leads to done(), which takes the text, empties the field,
 * closes the dialog and settles the answer. The destructor settles it as well, so the waiting
 * caller resumes even when a parent deletes the dialog first.
 */
#include "ui/account/PasswordConfirmDialog.h"

#include "ui/i18n/TextTable.h"
#include "ui/widgets/ButtonText.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

enum class Entry { Title, Prompt, Cancel, Submit, Count };

// Lookups here use only the en, zh-CN and ru texts, because textLanguage() maps every code to one
// of these three; the other languages just refer to one of them.
constexpr TextTable<Entry> texts({
    {Entry::Title,
     {.en = "Verify account password",
      .zhCN = "验证账户密码",
      .zhTW = Phrase::sameAs(TextLanguage::zhCN),
      .es = Phrase::sameAs(TextLanguage::en),
      .ja = Phrase::sameAs(TextLanguage::en),
      .ko = Phrase::sameAs(TextLanguage::en),
      .ms = Phrase::sameAs(TextLanguage::en),
      .ru = "Подтвердите пароль аккаунта"}},
    {Entry::Prompt,
     {.en = "Enter your Quolm account password to unlink",
      .zhCN = "请输入您的 Quolm 账户密码以解除绑定",
      .zhTW = Phrase::sameAs(TextLanguage::zhCN),
      .es = Phrase::sameAs(TextLanguage::en),
      .ja = Phrase::sameAs(TextLanguage::en),
      .ko = Phrase::sameAs(TextLanguage::en),
      .ms = Phrase::sameAs(TextLanguage::en),
      .ru = "Введите пароль аккаунта Quolm, чтобы отвязать Google"}},
    {Entry::Cancel,
     {.en = "Cancel",
      .zhCN = "取消",
      .zhTW = Phrase::sameAs(TextLanguage::zhCN),
      .es = Phrase::sameAs(TextLanguage::en),
      .ja = Phrase::sameAs(TextLanguage::en),
      .ko = Phrase::sameAs(TextLanguage::en),
      .ms = Phrase::sameAs(TextLanguage::en),
      .ru = "Отмена"}},
    {Entry::Submit,
     {.en = "Verify & unlink",
      .zhCN = "验证并解除绑定",
      .zhTW = Phrase::sameAs(TextLanguage::zhCN),
      .es = Phrase::sameAs(TextLanguage::en),
      .ja = Phrase::sameAs(TextLanguage::en),
      .ko = Phrase::sameAs(TextLanguage::en),
      .ms = Phrase::sameAs(TextLanguage::en),
      .ru = "Подтвердить и отвязать"}},
});

// Every Chinese tag reads the Simplified texts, whatever its script.
QString textLanguage(const QString &code) {
    if (code.startsWith(QLatin1String("zh")))
        return QStringLiteral("zh-CN");
    // Unlike the prefix test above, this is an exact match: "ru" reads Russian, while "ru-RU" goes
    // on to English.
    if (code == QLatin1String("ru"))
        return code;
    return QStringLiteral("en");
}

} // namespace

PasswordConfirmDialog::PasswordConfirmDialog(const QString &languageCode, QWidget *parent)
    : ModalDialog(parent)
    , m_prompt(TextLabel::make("passwordConfirmPrompt", nullptr, this))
    , m_password(new QLineEdit(this))
    , m_cancel(new QPushButton(this))
    , m_submit(new QPushButton(this)) {
    setObjectName(QStringLiteral("passwordConfirmDialog"));
    const QString language = textLanguage(languageCode);
    setTitle(texts.text(language, Entry::Title));

    m_prompt->setText(texts.text(language, Entry::Prompt));
    m_prompt->setBuddy(m_password);
    m_password->setObjectName(QStringLiteral("passwordConfirmField"));
    // The field has no text of its own to announce, so a screen reader is given the prompt.
    m_password->setAccessibleName(m_prompt->text());
    m_password->setEchoMode(QLineEdit::Password);
    // QLineEdit cuts longer input at this length, pasted text included.
    m_password->setMaxLength(maxPasswordLength);
    // Nothing typed here may reach the clipboard or an input method's memory.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);

    m_cancel->setObjectName(QStringLiteral("passwordConfirmCancel"));
    m_cancel->setText(ButtonText::literal(texts.text(language, Entry::Cancel)));
    m_cancel->setAccessibleName(texts.text(language, Entry::Cancel));
    // Push buttons in a dialog are auto-default, so Cancel would become the default button on
    // taking focus; with this off, Submit stays the one that Enter triggers.
    m_cancel->setAutoDefault(false);
    m_submit->setObjectName(QStringLiteral("passwordConfirmSubmit"));
    // A button reads "&" as a shortcut mark, and the English text here is "Verify & unlink", hence
    // literal(). The accessible name below takes the plain text.
    m_submit->setText(ButtonText::literal(texts.text(language, Entry::Submit)));
    m_submit->setAccessibleName(texts.text(language, Entry::Submit));
    m_submit->setProperty("variant", QStringLiteral("danger"));
    m_submit->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    body()->addWidget(m_prompt);
    body()->addWidget(m_password);
    body()->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &PasswordConfirmDialog::submit);
    connect(m_password, &QLineEdit::returnPressed, this, &PasswordConfirmDialog::submit);
}

// This also runs after done() has answered, by way of deleteLater(), so it relies on a later
// resolve() leaving the first answer in place.
PasswordConfirmDialog::~PasswordConfirmDialog() {
    // Gone unanswered (its window closed under it): that is a cancel.
    m_answer.resolve(std::nullopt);
}

QCoro::Task<std::optional<QString>> PasswordConfirmDialog::ask(QWidget *parent, QString languageCode) {
    // Nothing here owns the dialog: done() schedules its deletion, or the parent deletes it if
    // that goes first.
    auto *dialog = new PasswordConfirmDialog(languageCode, parent);
    // Copied out before the wait, because the dialog may be deleted while this coroutine is
    // suspended and its member must not be touched afterwards.
    const SharedResult<std::optional<QString>> answer = dialog->m_answer;
    dialog->present(dialog->m_password);
    std::optional<QString> password = co_await answer;
    co_return password;
}

// Passes no text on itself: accept() calls done(Accepted), which reads the field.
void PasswordConfirmDialog::submit() {
    // The field is required: an empty submit leaves the dialog as it is.
    if (m_password->text().isEmpty()) {
        m_password->setFocus(Qt::OtherFocusReason);
        return;
    }
    accept();
}

void PasswordConfirmDialog::done(int result) {
    // Every way out ends here: a submit, Cancel, Escape, the close button.
    std::optional<QString> password;
    // The emptiness test repeats the one in submit() because accept() and done() are public and
    // can be called without it. The text has to be copied before clear() below.
    if (result == Accepted && !m_password->text().isEmpty())
        password = m_password->text();
    m_password->clear();
    ModalDialog::done(result);
    if (m_answer.settled())
        return;
    // Resolving may resume the caller at once, while the deletion waits for the event loop, so
    // this object stays valid until done() returns.
    deleteLater();
    m_answer.resolve(std::move(password));
}

} // namespace quolm::ui
