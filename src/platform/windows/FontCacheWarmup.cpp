#include "platform/FontCacheWarmup.h"

namespace quolm::platform {

// DirectWrite keeps the system font collection in a shared service: there is
// nothing to read ahead.
struct FontCacheWarmup::Work {};

FontCacheWarmup::FontCacheWarmup() = default;
FontCacheWarmup::~FontCacheWarmup() = default;

void FontCacheWarmup::wait() {}

} // namespace quolm::platform
