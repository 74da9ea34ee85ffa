#pragma once

#include "async/SharedResult.h"

#include <QString>

#include <optional>

namespace quolm::ui {

// The one refresh every caller shares: the refresh token rotates on each
// answer, so a second refresh running beside the first would present a token
// the server has already seen used.
class RefreshFlight final {
public:
    using Result = SharedResult<std::optional<QString>>;

    // The refresh that runs, or a new one started with `refresh` (a callable
    // answering a QCoro::Task<std::optional<QString>>) when none does.
    template <typename Refresh> Result join(Refresh refresh) {
        if (m_running)
            return *m_running;
        auto flight = Result::start(std::move(refresh));
        if (!flight.settled()) {
            m_running = flight;
            flight.whenSettled([this, flight] {
                if (m_running && m_running->sameAs(flight))
                    m_running.reset();
            });
        }
        return flight;
    }

    // The next caller starts a refresh of its own instead of joining the one
    // that runs for an identity that has just ended.
    void forget() { m_running.reset(); }

private:
    std::optional<Result> m_running;
};

} // namespace quolm::ui
