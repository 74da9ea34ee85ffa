#include "ui/session/RunningOperations.h"

namespace quolm::ui {

std::shared_ptr<RunningOperations::Operation> RunningOperations::add(quint64 epoch, Kind kind,
                                                                     AbortController controller) {
    auto operation = std::make_shared<Operation>(Operation{++m_nextId, epoch, kind, std::move(controller)});
    m_running.emplace(operation->id, operation);
    return operation;
}

void RunningOperations::abortAll(const QString &reason) {
    // An abort may resume a waiting step at once, and that step may end and
    // leave the set: work on a copy.
    const auto running = m_running;
    for (const auto &[id, operation] : running)
        operation->controller.abort(reason);
}

bool RunningOperations::identityRunning() const {
    for (const auto &[id, operation] : m_running) {
        if (operation->kind == Kind::Password || operation->kind == Kind::Exchange)
            return true;
    }
    return false;
}

} // namespace quolm::ui
