#pragma once

#include "ui/signin/SignInMethods.h"

#include <QCoroTask>
#include <QJsonObject>

namespace quolm::ui {

class CoreApi;

// Asks the core API which ways of signing in work right now. The answer goes
// without a token: the sign-in screen needs it before anyone is signed in.
class SignInMethodsClient final {
public:
    static constexpr auto unavailable = "AUTH_METHODS_UNAVAILABLE";

    explicit SignInMethodsClient(CoreApi &api)
        : m_api(api) {}

    // Fails with "AUTH_METHODS_UNAVAILABLE" on a failed status; a transport
    // failure keeps its own code so the screen can tell the network apart.
    QCoro::Task<SignInMethods> load();

    // A body without a `methods` list reads as no methods at all.
    static SignInMethods parse(const QJsonObject &body);

private:
    CoreApi &m_api;
};

} // namespace quolm::ui
