#pragma once

namespace quolm::updater {

// Makes sure libsodium is initialised before the first key, signature or
// random-number call; safe to call any number of times. Throws
// "UPDATE_CRYPTO_UNAVAILABLE" when the library cannot start.
void ensureSodium();

} // namespace quolm::updater
