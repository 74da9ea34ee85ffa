#pragma once

#include "ui/signin/SignInState.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CurrentLanguage;
class SignInDeviceBlock;
class SignInForms;
class SignInPasswordForm;

// What the main window shows whenever the shell is not signed in: the product
// story on one side, the sign-in card on the other. The screen holds no
// session logic; the shell feeds it state and answers its signals.
class SignInScreen final : public QWidget {
    Q_OBJECT
public:
    SignInScreen(CurrentLanguage &language, const Clock &clock, QString websiteHost,
                 QWidget *parent = nullptr);

    void setState(SignInState state);
    SignInState state() const { return m_state; }

    // Inside the Host the window is native and already carries the product's
    // frame; run alone (--no-host) the screen draws its own brand bar.
    void setWindowBarShown(bool shown);

    SignInForms *forms() const { return m_forms; }
    SignInPasswordForm *passwordForm() const;
    SignInDeviceBlock *deviceBlock() const { return m_deviceBlock; }

Q_SIGNALS:
    void passwordSubmitted(const QString &username, const QString &password);
    void googleRequested();
    void websiteAuthorizationRequested();
    void retrySignOutRequested();
    void retryAvailabilityRequested();
    void cancelRequested();
    void reopenRequested(const QString &verificationUriComplete);
    void checkRequested();

private:
    QWidget *buildWindowBar();
    QWidget *buildStory(const QString &websiteHost);
    QWidget *buildCard();
    void retranslate();

    CurrentLanguage &m_language;
    SignInState m_state = SignInState::SignedOut;

    QWidget *m_windowBar;

    QLabel *m_desktopLabel;
    QLabel *m_valueTitle;
    QLabel *m_valueIntro;
    QList<QPair<QLabel *, QLabel *>> m_benefits;
    QLabel *m_languageLabel;
    QComboBox *m_languageBox;
    QLabel *m_title;
    QLabel *m_subtitle;
    QStackedWidget *m_centre;
    QLabel *m_signingOut;
    QLabel *m_restoring;
    SignInDeviceBlock *m_deviceBlock;
    SignInForms *m_forms;
};

} // namespace quolm::ui
