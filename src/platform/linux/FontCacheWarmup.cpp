#include "platform/FontCacheWarmup.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace quolm::platform {

// Parsing fontconfig's XML files takes a few milliseconds on every start.
// FcInit is safe to race: if Qt asks for the configuration first, the two
// builds are reconciled inside fontconfig and one of them is kept.
struct FontCacheWarmup::Work {
    std::thread thread{[] { FcInit(); }};
};

FontCacheWarmup::FontCacheWarmup()
    : m_work(std::make_unique<Work>()) {}

FontCacheWarmup::~FontCacheWarmup() {
    wait();
}

void FontCacheWarmup::wait() {
    if (m_work && m_work->thread.joinable())
        m_work->thread.join();
}

} // namespace quolm::platform
