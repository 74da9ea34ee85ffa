#pragma once

#include <QJsonObject>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quolm::ui {

class CurrentLanguage;

// What the main window shows while signed in until the full signed-in layout
// exists: who is signed in and the way out.
class SignedInPage final : public QWidget {
    Q_OBJECT
public:
    explicit SignedInPage(CurrentLanguage &language, QWidget *parent = nullptr);

    // The account as the sign-in answered it; a restored session knows none.
    void setUser(const QJsonObject &user);

Q_SIGNALS:
    void signOutRequested();

private:
    void retranslate();

    CurrentLanguage &m_language;
    QJsonObject m_user;
    QLabel *m_name;
    QLabel *m_emailLabel;
    QLabel *m_email;
    QPushButton *m_signOut;
};

} // namespace quolm::ui
