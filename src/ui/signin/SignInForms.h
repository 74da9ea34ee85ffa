#pragma once

#include "ui/signin/SignInMethods.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace quolm::ui {

class CurrentLanguage;
class SignInPasswordForm;

// The centre of the screen while signed out: every way to sign in, and what
// went wrong last time.
class SignInForms final : public QWidget {
    Q_OBJECT
public:
    SignInForms(CurrentLanguage &language, QString websiteHost, QWidget *parent = nullptr);

    void setMethods(const SignInMethods &methods);
    // A dictionary key such as "account.loggedOut"; empty hides the notice.
    void setSignOutNotice(const QString &key);
    // The last sign-in error code; empty hides the error line.
    void setErrorCode(const QString &code);
    // Set when the last sign-out could not clear the device: the only way on
    // is to sign out again.
    void setSignOutRetry(bool retry);

    SignInPasswordForm *passwordForm() const { return m_passwordForm; }

Q_SIGNALS:
    void googleRequested();
    void websiteAuthorizationRequested();
    void retrySignOutRequested();

private:
    void retranslate();

    CurrentLanguage &m_language;
    SignInMethods m_methods;
    QString m_noticeKey;
    QString m_errorCode;
    bool m_signOutRetry = false;

    QLabel *m_notice;
    QLabel *m_error;
    QPushButton *m_retrySignOut;
    SignInPasswordForm *m_passwordForm;
    QPushButton *m_google;
    QLabel *m_googleText;
    QLabel *m_providerPending;
    QLabel *m_or;
    QPushButton *m_website;
    QLabel *m_helpTitle;
    QLabel *m_helpBody;
};

} // namespace quolm::ui
