#include "ui/session/SignOut.h"

#include "async/AbortController.h"
#include "ui/session/DeviceLogoutError.h"
#include "ui/session/TokenRevoker.h"

#include <utility>

namespace quolm::ui {

SignOut::SignOut(TokenStoreQueue &store, TokenRevoker &revoker, AbortSignal lifetime, EndSession endSession)
    : m_store(store)
    , m_revoker(revoker)
    , m_lifetime(std::move(lifetime))
    , m_endSession(std::move(endSession)) {}

QCoro::Task<LogoutOutcome> SignOut::run(AbortSignal signal, std::chrono::milliseconds limit) {
    // A call while one runs joins it. The sign-out counts as active from
    // here, before its flight exists: ending the session in memory aborts
    // waiting steps, whose callbacks must already see it.
    const bool outerStart = std::exchange(m_starting, true);
    auto flight = m_flight.run([this, signal, limit] { return signOut(signal, limit); });
    m_starting = outerStart;
    co_return co_await std::move(flight);
}

// A called coroutine is made into a named task before it is awaited: GCC 12
// destroys by-value argument temporaries of an awaited call twice once the
// caller suspends.
QCoro::Task<LogoutOutcome> SignOut::signOut(AbortSignal signal, std::chrono::milliseconds limit) {
    const Ended ended = m_endSession();

    AbortController deadline({signal, m_lifetime});
    deadline.abortAfter(limit, QStringLiteral("DEVICE_LOGOUT_TIMEOUT"));

    auto *store = &m_store;
    const std::optional<QString> known = ended.refreshToken;
    auto local =
        SharedResult<TokenStoreQueue::Cleared>::start([store, known] { return store->readAndClear(known); });
    auto revocation = SharedResult<bool>::start(
        [this, ended, local, deadline] { return revokeAfter(ended, local, deadline.signal()); });

    LogoutOutcome outcome;
    try {
        const TokenStoreQueue::Cleared done = co_await local.wait(deadline.signal());
        outcome.localCleared = done.cleared;
    } catch (...) {
        outcome.localCleared = false;
    }
    try {
        const bool revoked = co_await revocation.wait(deadline.signal());
        outcome.revoked = revoked && !ended.identityRunning;
    } catch (...) {
        outcome.revoked = false;
    }
    if (!outcome.localCleared || !outcome.revoked)
        throw DeviceLogoutError(outcome);
    co_return outcome;
}

QCoro::Task<bool> SignOut::revokeAfter(Ended ended, SharedResult<TokenStoreQueue::Cleared> local,
                                       AbortSignal limit) {
    if (ended.accessToken || ended.refreshToken) {
        auto revocation = m_revoker.revoke(ended.accessToken, ended.refreshToken, limit);
        const bool revoked = co_await std::move(revocation);
        co_return revoked;
    }
    const TokenStoreQueue::Cleared read = co_await local.wait(limit);
    if (read.token) {
        auto revocation = m_revoker.revoke(std::nullopt, read.token, limit);
        const bool revoked = co_await std::move(revocation);
        co_return revoked;
    }
    // Nothing was ever handed out on this device, so there is nothing to
    // revoke, unless the store could not be read or a sign-in may be about
    // to receive tokens the server already issued.
    co_return !read.readFailed && !ended.identityRunning;
}

} // namespace quolm::ui
