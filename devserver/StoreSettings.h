#pragma once

#include <QString>

#include <optional>

namespace quolm::devserver {

// How the stand-in website store misbehaves, how big its catalog is and how
// slowly it answers, as set through /dev/store. The core API's catalog is
// built from the same store, so it shares the size and the delay. The
// defaults are a prompt, healthy store serving exactly the fixture's
// products; /dev/reset puts them back.
struct StoreSettings {
    // The broken answers a real store has been seen to give: a crashed
    // WordPress, an HTML maintenance page with status 200, a plugin that wraps
    // the listing in an object, a redirect to a login or maintenance page.
    enum class Failure { Status500, NotJson, Object, Redirect };

    // The largest catalog /dev/store accepts: far past the ten pages of a
    // hundred the client reads, small enough to build in a moment.
    static constexpr int maxProducts = 10000;
    static constexpr int maxDelayMs = 60000;

    std::optional<Failure> failure;
    // nullopt serves the fixture as it is; a count repeats it as variants.
    std::optional<int> productCount;
    // How long every listing page and every catalog answer waits before it
    // goes out, so a test can hold one in flight.
    int delayMs = 0;

    static QString failureName(Failure failure);
    static std::optional<Failure> failureFromName(const QString &name);
};

} // namespace quolm::devserver
