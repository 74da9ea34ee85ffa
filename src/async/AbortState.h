#pragma once

#include "async/CallbackList.h"

#include <QString>

#include <chrono>
#include <memory>
#include <vector>

class QTimer;

namespace quolm {
class AbortSubscription;
}

namespace quolm::detail {

// What an AbortController and its signals share. Aborting happens once; the
// first reason stays.
class AbortState final : public std::enable_shared_from_this<AbortState> {
public:
    AbortState();
    ~AbortState();

    bool aborted() const { return m_aborted; }
    const QString &reason() const { return m_reason; }

    void abort(const QString &reason);
    void abortAfter(std::chrono::milliseconds delay, const QString &reason);

    // Runs once, when the state aborts; never when it already has (callers
    // check aborted() first).
    CallbackList::Id addCallback(std::function<void()> callback) {
        return m_callbacks.add(std::move(callback));
    }
    void removeCallback(CallbackList::Id id) { m_callbacks.remove(id); }

    // Keeps a link to a parent alive for as long as this state lives.
    void keepLink(AbortSubscription link);

private:
    bool m_aborted = false;
    QString m_reason;
    CallbackList m_callbacks;
    std::unique_ptr<QTimer> m_timer;
    std::vector<AbortSubscription> m_links;
};

} // namespace quolm::detail
