#pragma once

namespace quolm::platform {

// Decides at start whether this run may leave crash dumps. A release keeps
// the access token, the refresh token on its way to the vault and a typed
// password out of them; a developer who needs a core file or a debugger sets
// QUOLM_ALLOW_CORE_DUMPS=1.
class CoreDumpPolicy final {
public:
    static constexpr const char *developmentSwitch = "QUOLM_ALLOW_CORE_DUMPS";

    // Call first thing in main(), before anything secret is in memory.
    // Answers false only when dumps were to be turned off and the system
    // refused.
    static bool applyAtStart();

    // Only the exact value "1" asks for dumps.
    static bool developmentSwitchSet();
};

} // namespace quolm::platform
