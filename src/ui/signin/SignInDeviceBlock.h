#pragma once

#include "ui/signin/SignInRecoveryPanel.h"
#include "ui/signin/SignInView.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quolm::ui {

class CurrentLanguage;

// The centre of the screen while a device authorization runs: the user code
// to compare with the website, its expiry, recovery actions and the way back
// to the password form.
class SignInDeviceBlock final : public QWidget {
    Q_OBJECT
public:
    SignInDeviceBlock(CurrentLanguage &language, const Clock &clock, QString websiteHost,
                      QWidget *parent = nullptr);

    // A new device code replaces the recovery panel, restarting its countdown.
    void render(const SignInView::Device &view);
    SignInRecoveryPanel *recovery() const { return m_recovery; }

Q_SIGNALS:
    void cancelRequested();
    void reopenRequested(const QString &verificationUriComplete);
    void checkRequested();

private:
    void copyCode();
    void retranslate();

    CurrentLanguage &m_language;
    const Clock &m_clock;
    QString m_websiteHost;
    SignInView::Device m_view;

    QPushButton *m_back;
    QLabel *m_codeLabel;
    QLabel *m_code;
    QLabel *m_hint;
    QPushButton *m_copy;
    QVBoxLayout *m_recoverySlot;
    QPointer<SignInRecoveryPanel> m_recovery;
    QLabel *m_expiry;
};

} // namespace quolm::ui
