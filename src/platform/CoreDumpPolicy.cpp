/*
 * Turns core dumps off at start, unless the development switch is set; then it changes nothing and
 * reports success.
 */
#include "platform/CoreDumpPolicy.h"

#include "platform/CoreDumps.h"

#include <QString>

namespace quolm::platform {

bool CoreDumpPolicy::applyAtStart() {
    if (developmentSwitchSet())
        return true;
    return disableCoreDumps();
}

bool CoreDumpPolicy::developmentSwitchSet() {
    return qEnvironmentVariable(developmentSwitch) == QLatin1String("1");
}

} // namespace quolm::platform
