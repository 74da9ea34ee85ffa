#pragma once

#include "async/SharedResult.h"
#include "ui/widgets/ModalDialog.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quolm::ui {

// Asks for the account password before Google is unlinked. It answers
// exactly once: the password on a submit with a non-empty field, none on
// Cancel, Escape, the window closing or the dialog going away. The field is
// emptied before the dialog closes, so the password lives on only in the
// answer, which the caller sends once and drops.
class PasswordConfirmDialog final : public ModalDialog {
    Q_OBJECT
public:
    static constexpr int maxPasswordLength = 1024;

    // Texts in Simplified Chinese for every "zh" language, Russian for "ru",
    // else English.
    PasswordConfirmDialog(const QString &languageCode, QWidget *parent);
    ~PasswordConfirmDialog() override;

    // Opens a dialog over parent's window and waits for its answer; the
    // dialog deletes itself once answered.
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString languageCode);

    void done(int result) override;

private:
    void submit();

    QLabel *m_prompt;
    QLineEdit *m_password;
    QPushButton *m_cancel;
    QPushButton *m_submit;
    SharedResult<std::optional<QString>> m_answer;
};

} // namespace quolm::ui
