/*
 * Builds the rig in dependency order: the server listens before its base URL, which carries the
 * chosen port, goes into the client's configuration, and the preferences exist before the language
 * object that is built on them.
 */
#include "support/LoopbackApiRig.h"

#include "ui/net/ClientConfig.h"

namespace quolm::test {

LoopbackApiRig::LoopbackApiRig()
    : server(std::make_unique<RoutedApiServer>()) {
    listening = server->listen();
    preferences = std::make_unique<ui::Preferences>(dir.filePath(QStringLiteral("preferences.ini")));
    language = std::make_unique<ui::CurrentLanguage>(*preferences);
    language->start();
    language->change(QStringLiteral("en"));
    ui::ClientConfig config;
    config.coreApiBase = server->baseUrl().toString();
    api = ui::CoreApi::create(config, sessionStore);
    api->setTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); });
}

} // namespace quolm::test
