#pragma once

#include "support/LoopbackApiRig.h"
#include "support/RecordingUrlLauncher.h"
#include "ui/account/AccountActions.h"
#include "ui/account/AccountStore.h"
#include "ui/account/AccountView.h"
#include "ui/core/HostBridge.h"
#include "ui/session/AuthPageOpener.h"

#include "host/CommandBus.h"

#include <QJsonObject>

#include <memory>

class QLabel;
class QPushButton;

namespace quolm::ui {
class PasswordConfirmDialog;
}

namespace quolm::test {

// The account view of one customer behind a real core API client on a
// loopback server the test routes by path, with the Host's own link commands
// opening pages into a recorder.
struct AccountViewRig : LoopbackApiRig {
    static inline const QString profilePath = QStringLiteral("/api/v1/account/profile");
    static inline const QString websiteProfilePath = QStringLiteral("/api/v1/account/website-profile");
    static inline const QString beginPath = QStringLiteral("/api/v1/account/social/google/begin");
    static inline const QString unbindPath = QStringLiteral("/api/v1/account/social/google/reconfirm-unbind");

    AccountViewRig();

    RecordingUrlLauncher browser;
    host::CommandBus bus;
    std::unique_ptr<ui::HostBridge> bridge;
    std::unique_ptr<ui::AuthPageOpener> pages;
    std::unique_ptr<ui::AccountStore> store;
    std::unique_ptr<ui::AccountActions> actions;
    std::unique_ptr<ui::AccountView> view;

    // Serves this website profile and loads it.
    void serveProfile(const QJsonObject &profile);

    template <typename T = QWidget> T *child(const char *name) const {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    QPushButton *button(const char *name) const;
    // The message line's text while it shows, else empty.
    QString message() const;
    ui::PasswordConfirmDialog *dialog() const;

    static QJsonObject googleIdentity(const QString &label);
    static QJsonObject googleProvider(bool available);
    // The demo customer as the website describes it, Google linked or not.
    static QJsonObject websiteProfile(bool linked, const QString &label = QStringLiteral("dana@gmail.test"));
    static RoutedApiServer::Answer raw(int status, const QByteArray &body);
};

} // namespace quolm::test
