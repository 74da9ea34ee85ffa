#pragma once

#include "support/ManualClock.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/signin/SignInScreen.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace quolm::ui {
class SignInPasswordForm;
class SignInRecoveryPanel;
} // namespace quolm::ui

namespace quolm::test {

// Methods with password sign-in and Google both ready.
ui::SignInMethods passwordReady();

// A device flow whose user code is "WXYZ-2345", expiring in seconds.
ui::SignInDeviceFlow flowExpiringIn(int seconds, const QString &deviceCode = QStringLiteral("dev-1"));

// One screen, its language and clock, as the shell would own them, and the
// view a controller would render into it. The fixture answers the screen's
// intents the way the controller does, without running any sign-in.
struct SignInScreenFixture {
    static inline const QString host = QStringLiteral("www.example.test");

    QTemporaryDir dir;
    ui::Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    ui::CurrentLanguage language{preferences};
    ManualClock clock;
    std::unique_ptr<ui::SignInScreen> screen;
    ui::SignInView view;

    explicit SignInScreenFixture(const QString &code = QStringLiteral("en"));

    void render() { screen->render(view); }
    void show(ui::SignInState state);
    void setMethods(const ui::SignInMethods &methods);

    template <typename T> T *find(const char *name) const {
        auto *widget = screen->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QString text(const char *name) const;
    bool shown(const char *name) const;

    void setFlow(const ui::SignInDeviceFlow &flow);
    void showFlow(int seconds);
    ui::SignInRecoveryPanel *recovery() const;
    void startRecovery(ui::SignInRecoveryState::Action action);
    void recoverySucceeded(const QString &status = {});
    void recoveryFailed(const QString &message);

    void fillAndSubmit(const QString &account, const QString &password);
    void submissionFailed(const QString &code);
    ui::SignInPasswordForm *passwordForm() const;
};

} // namespace quolm::test
