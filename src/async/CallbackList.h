#pragma once

#include <QtGlobal>

#include <functional>
#include <map>

namespace quolm::detail {

// One-shot callbacks fired in the order they were added. Each callback is
// taken out of the list before it runs, so a callback may remove others (they
// then never run) or add new ones (they run in the same pass).
class CallbackList {
public:
    using Id = quint64;

    Id add(std::function<void()> callback) {
        m_callbacks.emplace(++m_lastId, std::move(callback));
        return m_lastId;
    }

    void remove(Id id) { m_callbacks.erase(id); }

    bool empty() const { return m_callbacks.empty(); }

    void fireAll() {
        while (!m_callbacks.empty()) {
            auto first = m_callbacks.begin();
            auto callback = std::move(first->second);
            m_callbacks.erase(first);
            callback();
        }
    }

private:
    std::map<Id, std::function<void()>> m_callbacks;
    Id m_lastId = 0;
};

} // namespace quolm::detail
