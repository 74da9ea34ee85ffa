#pragma once

#include <memory>

namespace quolm::platform {

// Reads the desktop's font configuration on a thread of its own while the
// application object connects to the display, so the first text laid out
// does not wait for it. Where the system has nothing slow to read, it does
// nothing.
class FontCacheWarmup final {
public:
    // Starts at once; call before the QApplication is built.
    FontCacheWarmup();
    // Waits for the reading to end.
    ~FontCacheWarmup();

    FontCacheWarmup(const FontCacheWarmup &) = delete;
    FontCacheWarmup &operator=(const FontCacheWarmup &) = delete;

    // Returns once the configuration is read. Call before the first font is
    // looked up, so the work is not done twice.
    void wait();

private:
    struct Work;
    std::unique_ptr<Work> m_work;
};

} // namespace quolm::platform
