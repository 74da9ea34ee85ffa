#pragma once

#include "async/AbortSignal.h"
#include "async/SerialQueue.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quolm::ui {

class RefreshTokenStore;

// Every read, write and clear of the refresh-token store, one after another
// in the order they were asked for: a sign-out's clear can never land before
// a sign-in's write that started earlier and then restore the token it
// cleared. A caller whose signal aborts stops waiting; its turn still runs.
class TokenStoreQueue final {
public:
    // What a sign-out's clear found and did.
    struct Cleared {
        std::optional<QString> token;
        bool readFailed = false;
        bool cleared = false;
    };

    explicit TokenStoreQueue(RefreshTokenStore &store);
    TokenStoreQueue(const TokenStoreQueue &) = delete;
    TokenStoreQueue &operator=(const TokenStoreQueue &) = delete;

    // The stored token; an empty one counts as none.
    QCoro::Task<std::optional<QString>> read(AbortSignal signal);
    QCoro::Task<> clear(AbortSignal signal);
    // `stillWanted` runs when the turn comes and again once the store has
    // answered, and raises when the token no longer belongs there. `began` is
    // set once the store has been asked, so a failed write that may have left
    // its token behind can be told from one that never reached the store.
    QCoro::Task<> write(QString token, std::function<void()> stillWanted, std::shared_ptr<bool> began,
                        AbortSignal signal);
    // Clears the store when `stillWanted` holds once the turn comes.
    QCoro::Task<> clearIf(std::function<bool()> stillWanted);
    // Reads the stored token (`known` when the store holds none or cannot be
    // read) and clears the store, in one turn.
    QCoro::Task<Cleared> readAndClear(std::optional<QString> known);

private:
    QCoro::Task<> writeInTurn(QString token, std::function<void()> stillWanted, std::shared_ptr<bool> began);
    QCoro::Task<> clearInTurn(std::function<bool()> stillWanted);
    QCoro::Task<Cleared> readAndClearInTurn(std::optional<QString> known);

    RefreshTokenStore &m_store;
    SerialQueue m_queue;
};

} // namespace quolm::ui
