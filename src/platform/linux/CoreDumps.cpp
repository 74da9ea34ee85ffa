#include "platform/CoreDumps.h"

#include <sys/prctl.h>

namespace quolm::platform {

// As password managers do. The flag does not outlive an exec, so programs the
// client starts (the browser, the restarted client after an update) keep
// their own.
bool disableCoreDumps() {
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool coreDumpsDisabled() {
    return prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace quolm::platform
