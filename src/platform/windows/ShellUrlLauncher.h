#pragma once

#include "platform/UrlLauncher.h"

namespace quolm::platform {

// Opens URLs through the shell's URL protocol handler:
// rundll32.exe "url.dll,FileProtocolHandler" URL. The process is started
// and released at once; its handles are never waited on.
class ShellUrlLauncher final : public UrlLauncher {
public:
    void open(const QString &url) override;
};

} // namespace quolm::platform
