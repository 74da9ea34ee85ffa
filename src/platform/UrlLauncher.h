#pragma once

#include <QString>

namespace quolm::platform {

// Hands a URL to the desktop's default handler for its scheme. The launch is
// fire-and-forget: whether a browser actually opened is never known, so the
// only failure reported is that the handler could not be started, raised as
// a Failure carrying the operating system's own error text.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // url reaches the handler as one argument, byte for byte.
    virtual void open(const QString &url) = 0;
};

} // namespace quolm::platform
