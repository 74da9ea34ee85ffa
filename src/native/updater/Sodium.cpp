#include "native/updater/Sodium.h"

#include "common/Failure.h"

#include <sodium.h>

namespace quolm::updater {

void ensureSodium() {
    // sodium_init() is itself thread-safe and idempotent; the static only saves
    // the call after the first success.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Failure(QStringLiteral("UPDATE_CRYPTO_UNAVAILABLE"));
}

} // namespace quolm::updater
