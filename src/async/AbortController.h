#pragma once

#include "async/AbortSignal.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace quolm {

// Stops work that was handed its signal. A controller made with parents
// aborts as soon as any parent does, with that parent's reason, so one
// operation's limit can sit on top of its caller's. Copies share one state;
// dropping a controller does not abort its signal.
class AbortController {
public:
    AbortController();
    explicit AbortController(const QList<AbortSignal> &parents);

    AbortSignal signal() const { return AbortSignal(m_state); }
    bool aborted() const;

    // Only the first abort counts; its reason stays.
    void abort(const QString &reason = QString::fromLatin1(abortedReason));

    // Aborts with the reason once the delay has passed; a later call restarts
    // the timer.
    void abortAfter(std::chrono::milliseconds delay, const QString &reason);

private:
    std::shared_ptr<detail::AbortState> m_state;
};

} // namespace quolm
