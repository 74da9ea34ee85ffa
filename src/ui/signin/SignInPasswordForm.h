#pragma once

#include "ui/signin/SignInView.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quolm::ui {

class CurrentLanguage;

// Account and password sign-in. The form only collects and checks input; the
// controller runs the sign-in on `passwordSubmitted` and renders whether it
// still runs and how it ended.
class SignInPasswordForm final : public QWidget {
    Q_OBJECT
public:
    static constexpr int accountMaxLength = 254;
    static constexpr int passwordMaxLength = 1024;

    SignInPasswordForm(CurrentLanguage &language, QString websiteHost, QWidget *parent = nullptr);

    // `method` is the "account" entry of the sign-in methods; none means not
    // available. Once signed in the typed password goes; the account stays.
    void render(const std::optional<SignInMethod> &method, const SignInView::Password &view, bool signedIn);
    bool available() const;

    // What Enter and the sign-in button do: hand over the trimmed account
    // and the password as typed, when both are there and nothing runs.
    void submit();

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
    SignInView::Password m_view;
    bool m_focusOffered = false;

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
