#include "AccountViewRig.h"

#include "harness/AwaitTask.h"
#include "host/HostConfig.h"
#include "host/LinkCommands.h"
#include "support/TestAnswers.h"
#include "ui/account/PasswordConfirmDialog.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace quolm::test {

AccountViewRig::AccountViewRig() {
    host::HostConfig hostConfig;
    hostConfig.coreApiOrigin = hostConfig.stagingCoreApiOrigin = hostConfig.websiteOrigin =
        hostConfig.voiceOrigin = server->baseUrl();
    host::registerLinkCommands(bus, hostConfig, &browser);
    bridge = std::make_unique<ui::HostBridge>(&bus, QStringLiteral("main"));
    pages = std::make_unique<ui::AuthPageOpener>(*bridge);
    store = std::make_unique<ui::AccountStore>(*api);
    actions = std::make_unique<ui::AccountActions>(*api, *store,
                                                   [this](QUrl url) { return pages->open(std::move(url)); });
    view = std::make_unique<ui::AccountView>(*store, *actions, *language);
    view->resize(900, 900);
    view->show();
}

void AccountViewRig::serveProfile(const QJsonObject &profile) {
    server->route(websiteProfilePath,
                  [profile](const RoutedApiServer::Request &) { return jsonAnswer(200, profile); });
    awaitTask(store->loadWebsiteProfile());
}

QPushButton *AccountViewRig::button(const char *name) const {
    return child<QPushButton>(name);
}

QString AccountViewRig::message() const {
    const QLabel *line = child<QLabel>("accountMessage");
    return line->isVisibleTo(view.get()) ? line->text() : QString();
}

ui::PasswordConfirmDialog *AccountViewRig::dialog() const {
    return view->findChild<ui::PasswordConfirmDialog *>();
}

QJsonObject AccountViewRig::googleIdentity(const QString &label) {
    return {{QStringLiteral("provider"), QStringLiteral("google")}, {QStringLiteral("label"), label}};
}

QJsonObject AccountViewRig::googleProvider(bool available) {
    return {{QStringLiteral("provider"), QStringLiteral("google")},
            {QStringLiteral("bindingAvailable"), available}};
}

QJsonObject AccountViewRig::websiteProfile(bool linked, const QString &label) {
    return {
        {QStringLiteral("profile"), QJsonObject{{QStringLiteral("wpUserId"), 10452},
                                                {QStringLiteral("displayName"), QStringLiteral("Dana Demo")},
                                                {QStringLiteral("email"), QStringLiteral("demo@quolm.test")},
                                                {QStringLiteral("passwordLoginEnabled"), true}}},
        {QStringLiteral("identities"), linked ? QJsonArray{googleIdentity(label)} : QJsonArray{}},
        {QStringLiteral("providers"), QJsonArray{googleProvider(true)}},
    };
}

RoutedApiServer::Answer AccountViewRig::raw(int status, const QByteArray &body) {
    return {status, {}, body};
}

} // namespace quolm::test
