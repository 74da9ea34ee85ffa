#pragma once

#include "ui/signin/SignInView.h"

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

    void render(const SignInView &view);

Q_SIGNALS:
    void passwordSubmitted(const QString &username, const QString &password);
    void retryAvailabilityRequested();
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
