#pragma once

#include <atomic>

namespace quolm::host {

// Whether closing the main window keeps the process running in the
// background. Not saved: the UI layer sends its stored preference after every
// start, so until then the flag is false.
class BackgroundState {
public:
    bool enabled() const noexcept { return m_enabled.load(); }
    void setEnabled(bool enabled) noexcept { m_enabled.store(enabled); }

private:
    std::atomic<bool> m_enabled{false};
};

} // namespace quolm::host
