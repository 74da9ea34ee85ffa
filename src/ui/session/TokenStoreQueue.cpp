#include "ui/session/TokenStoreQueue.h"

#include "ui/session/RefreshTokenStore.h"

namespace quolm::ui {

TokenStoreQueue::TokenStoreQueue(RefreshTokenStore &store)
    : m_store(store) {}

// A called coroutine is made into a named task before it is awaited: GCC 12
// destroys by-value argument temporaries of an awaited call twice once the
// caller suspends.
QCoro::Task<std::optional<QString>> TokenStoreQueue::read(AbortSignal signal) {
    auto *store = &m_store;
    auto read = m_queue.run([store] { return store->getRefreshToken(); }, std::move(signal));
    const std::optional<QString> stored = co_await std::move(read);
    co_return presentToken(stored);
}

QCoro::Task<> TokenStoreQueue::clear(AbortSignal signal) {
    auto *store = &m_store;
    return m_queue.run([store] { return store->clearRefreshToken(); }, std::move(signal));
}

QCoro::Task<> TokenStoreQueue::write(QString token, std::function<void()> stillWanted,
                                     std::shared_ptr<bool> began, AbortSignal signal) {
    return m_queue.run([this, token, stillWanted, began] { return writeInTurn(token, stillWanted, began); },
                       std::move(signal));
}

QCoro::Task<> TokenStoreQueue::clearIf(std::function<bool()> stillWanted) {
    return m_queue.run([this, stillWanted] { return clearInTurn(stillWanted); });
}

QCoro::Task<TokenStoreQueue::Cleared> TokenStoreQueue::readAndClear(std::optional<QString> known) {
    return m_queue.run([this, known] { return readAndClearInTurn(known); });
}

QCoro::Task<> TokenStoreQueue::writeInTurn(QString token, std::function<void()> stillWanted,
                                           std::shared_ptr<bool> began) {
    stillWanted();
    *began = true;
    co_await m_store.setRefreshToken(token);
    // The store may answer after the client went away: the check raises
    // then, before anything else is touched.
    stillWanted();
}

QCoro::Task<> TokenStoreQueue::clearInTurn(std::function<bool()> stillWanted) {
    if (!stillWanted())
        co_return;
    co_await m_store.clearRefreshToken();
}

QCoro::Task<TokenStoreQueue::Cleared> TokenStoreQueue::readAndClearInTurn(std::optional<QString> known) {
    Cleared local;
    try {
        auto read = m_store.getRefreshToken();
        local.token = presentToken(co_await std::move(read));
    } catch (...) {
        local.readFailed = true;
    }
    if (!local.token)
        local.token = presentToken(known);
    try {
        co_await m_store.clearRefreshToken();
        local.cleared = true;
    } catch (...) {
        local.cleared = false;
    }
    co_return local;
}

} // namespace quolm::ui
