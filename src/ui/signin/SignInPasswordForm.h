#pragma once

#include "ui/signin/SignInMethods.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quolm::ui {

class CurrentLanguage;

// Account and password sign-in. The form only collects and checks input; the
// shell runs the sign-in on `passwordSubmitted` and reports back through
// `submissionSucceeded` / `submissionFailed`.
class SignInPasswordForm final : public QWidget {
    Q_OBJECT
public:
    static constexpr int accountMaxLength = 254;
    static constexpr int passwordMaxLength = 1024;

    SignInPasswordForm(CurrentLanguage &language, QString websiteHost, QWidget *parent = nullptr);

    // The "account" entry of the sign-in methods; none means not available.
    void setAccountMethod(std::optional<SignInMethod> method);
    bool available() const;
    bool submitting() const { return m_submitting; }

    void submit();
    void submissionSucceeded();
    // An empty code gets the general failure text.
    void submissionFailed(const QString &code);
    // The sign-in was overtaken (another sign-in began, or a sign-out): the
    // form is usable again, with nothing to report and both fields kept.
    void submissionAbandoned();
    // A reload of the sign-in methods started from "Retry" did not answer.
    void availabilityCheckFailed();

Q_SIGNALS:
    void passwordSubmitted(const QString &username, const QString &password);
    void retryAvailabilityRequested();

private:
    bool canSubmit() const;
    void retranslate();
    void refresh();

    CurrentLanguage &m_language;
    QString m_websiteHost;
    std::optional<SignInMethod> m_method;
    bool m_submitting = false;
    bool m_checkFailed = false;
    bool m_focusOffered = false;
    std::optional<QString> m_failureCode;

    QLabel *m_intro;
    QWidget *m_availability;
    QLabel *m_availabilityNotice;
    QLabel *m_availabilityError;
    QPushButton *m_retry;
    QLabel *m_accountLabel;
    QLineEdit *m_account;
    QLabel *m_passwordLabel;
    QLineEdit *m_password;
    QPushButton *m_toggle;
    QLabel *m_error;
    QPushButton *m_submit;
};

} // namespace quolm::ui
