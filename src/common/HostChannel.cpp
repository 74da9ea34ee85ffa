#include "common/HostChannel.h"

#include "common/Failure.h"

namespace quolm {

int HostChannel::registerGlobalShortcut(const QString &, const QString &) {
    throw Failure(QStringLiteral("GLOBAL_SHORTCUTS_UNAVAILABLE"));
}

void HostChannel::unregisterGlobalShortcut(const QString &, int) {}

} // namespace quolm
