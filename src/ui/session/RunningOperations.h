#pragma once

#include "async/AbortController.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace quolm::ui {

// The sign-in, refresh and device-flow steps that run right now, each with
// its own abort controller and the identity epoch it started under, so a new
// attempt or a sign-out can stop them all.
class RunningOperations final {
public:
    enum class Kind { Refresh, Password, DeviceStart, Exchange };

    struct Operation {
        std::uint64_t id = 0;
        quint64 epoch = 0;
        Kind kind = Kind::Refresh;
        AbortController controller;
        AbortSignal signal() const { return controller.signal(); }
    };

    // Takes its operation out of the running set when the step that started
    // it ends, however it ends.
    class Scope {
    public:
        Scope(RunningOperations &operations, const Operation &operation)
            : m_operations(operations)
            , m_id(operation.id) {}
        ~Scope() { m_operations.m_running.erase(m_id); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        RunningOperations &m_operations;
        std::uint64_t m_id;
    };

    std::shared_ptr<Operation> add(quint64 epoch, Kind kind, AbortController controller);
    void abortAll(const QString &reason);
    // True while a sign-in may still be handed tokens by the server.
    bool identityRunning() const;

private:
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, std::shared_ptr<Operation>> m_running;
};

} // namespace quolm::ui
