// The client as the next release: everything of this build, reporting the
// version the stand-in update service offers. `make run` offers it; the update
// end-to-end test installs it as a bundle and checks that the restarted
// process is it.

#include "host/HostConfig.h"

namespace quolm::host {

const char *buildVersionOverride() {
    return QUOLM_NEXT_RELEASE_VERSION;
}

} // namespace quolm::host
