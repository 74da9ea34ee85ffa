#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quolm::ui {

class AccountActions;
class AccountStore;
class CurrentLanguage;
class HeadingBlock;

// The account and security view: who the website account is, the display
// name, the sign-in methods with Google's link, and signing out of this
// device. It shows the account store and starts the account actions; every
// button is off while one of them runs.
class AccountView final : public QWidget {
    Q_OBJECT
public:
    AccountView(AccountStore &store, AccountActions &actions, CurrentLanguage &language,
                QWidget *parent = nullptr);

Q_SIGNALS:
    // "Sign out": the session asks the customer to confirm.
    void signOutRequested();

private:
    QWidget *buildHead();
    QWidget *buildDetails();
    QWidget *buildDisplayName();
    QWidget *buildSignInMethods();
    QWidget *buildSignOut();
    void retranslate();
    void render();
    void onGoogleClicked();

    AccountStore &m_store;
    AccountActions &m_actions;
    CurrentLanguage &m_language;

    HeadingBlock *m_head = nullptr;
    QLabel *m_accountChip = nullptr;
    QLabel *m_websiteIdLabel = nullptr;
    QLabel *m_websiteId = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_emailLabel = nullptr;
    QLabel *m_email = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_editLabel = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_passwordMethod = nullptr;
    QLabel *m_passwordState = nullptr;
    QLabel *m_googleMethod = nullptr;
    QLabel *m_googleState = nullptr;
    QLabel *m_googleDescription = nullptr;
    QPushButton *m_google = nullptr;
    QLabel *m_signOutDescription = nullptr;
    QPushButton *m_signOut = nullptr;
};

} // namespace quolm::ui
