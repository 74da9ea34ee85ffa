#pragma once

#include "ui/signin/SignInView.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quolm {
class Clock;
}

namespace quolm::ui {

class CurrentLanguage;
class SignInDeviceBlock;
class SignInForms;

// What the main window shows whenever the shell is not signed in: the product
// story on one side, the sign-in card on the other. The screen holds no
// session logic: the controller renders the whole view into it and answers
// the intents it emits. A page of the card's centre is built the first time a
// view shows it, so a start that only restores builds no forms.
class SignInScreen final : public QWidget {
    Q_OBJECT
public:
    SignInScreen(CurrentLanguage &language, const Clock &clock, QString websiteHost,
                 QWidget *parent = nullptr);

    void render(const SignInView &view);
    SignInState state() const { return m_view.state; }

    // Inside the Host the window is native and already carries the product's
    // frame; run alone (--no-host) the screen draws its own brand bar.
    void setWindowBarShown(bool shown);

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
    QWidget *buildCard(QWidget *holder);
    QWidget *page(SignInState state);
    SignInForms *buildForms();
    SignInDeviceBlock *buildDeviceBlock();
    void retranslate();

    CurrentLanguage &m_language;
    const Clock &m_clock;
    QString m_websiteHost;
    SignInView m_view;

    QVBoxLayout *m_outer = nullptr;
    QWidget *m_windowBar = nullptr;

    QLabel *m_desktopLabel;
    QLabel *m_valueTitle;
    QLabel *m_valueIntro;
    QList<QPair<QLabel *, QLabel *>> m_benefits;
    QLabel *m_languageLabel;
    QComboBox *m_languageBox;
    QLabel *m_title;
    QLabel *m_subtitle;
    QStackedWidget *m_centre;
    QLabel *m_signingOut = nullptr;
    QLabel *m_restoring = nullptr;
    SignInDeviceBlock *m_deviceBlock = nullptr;
    SignInForms *m_forms = nullptr;
};

} // namespace quolm::ui
