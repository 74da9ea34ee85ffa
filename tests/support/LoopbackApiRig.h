#pragma once

#include "support/RoutedApiServer.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"

#include <QTemporaryDir>

#include <memory>

namespace quolm::test {

// A real core API client signed in with a made-up token, talking to a
// loopback server the test routes by path, with preferences of its own and
// the interface in English: what the tests of one view and its stores stand
// on.
struct LoopbackApiRig {
    LoopbackApiRig();

    // The server listens; false if it could not.
    bool listening = false;
    std::unique_ptr<RoutedApiServer> server;
    QTemporaryDir dir;
    ui::SessionStore sessionStore;
    std::unique_ptr<ui::Preferences> preferences;
    std::unique_ptr<ui::CurrentLanguage> language;
    std::unique_ptr<ui::CoreApi> api;
};

} // namespace quolm::test
