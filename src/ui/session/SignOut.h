#pragma once

#include "async/AbortSignal.h"
#include "async/SharedResult.h"
#include "async/SingleFlight.h"
#include "ui/session/LogoutOutcome.h"
#include "ui/session/TokenStoreQueue.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace quolm::ui {

class TokenRevoker;

// Signing out: the session ends in memory at once, the store is cleared in
// its turn and the server is asked to revoke both tokens, all within one time
// limit. Concurrent calls share one sign-out; while it runs, nothing new may
// start.
class SignOut final {
public:
    // What the session held when it ended in memory.
    struct Ended {
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        // A sign-in was running, which the server may still hand tokens.
        bool identityRunning = false;
    };
    // Ends the session in memory and answers what it held.
    using EndSession = std::function<Ended()>;

    // Work still running when `lifetime` aborts (the client goes away) ends
    // with it.
    SignOut(TokenStoreQueue &store, TokenRevoker &revoker, AbortSignal lifetime, EndSession endSession);
    SignOut(const SignOut &) = delete;
    SignOut &operator=(const SignOut &) = delete;

    // Answers both flags true, or fails with DeviceLogoutError.
    QCoro::Task<LogoutOutcome> run(AbortSignal signal, std::chrono::milliseconds limit);
    // True for the whole sign-out, including the synchronous part before its
    // shared result exists, so nothing started from an abort callback slips in.
    bool active() const { return m_starting || m_flight.running(); }

private:
    QCoro::Task<LogoutOutcome> signOut(AbortSignal signal, std::chrono::milliseconds limit);
    QCoro::Task<bool> revokeAfter(Ended ended, SharedResult<TokenStoreQueue::Cleared> local,
                                  AbortSignal limit);

    TokenStoreQueue &m_store;
    TokenRevoker &m_revoker;
    AbortSignal m_lifetime;
    EndSession m_endSession;
    SingleFlight<LogoutOutcome> m_flight;
    bool m_starting = false;
};

} // namespace quolm::ui
