#pragma once

#include "platform/UrlLauncher.h"

namespace quolm::platform {

// Opens URLs with the freedesktop opener (xdg-open), started as a detached
// process with the URL as its only argument and no shell in between, so no
// character of the URL can change what runs.
class XdgUrlLauncher final : public UrlLauncher {
public:
    // program is the opener to start; tests point it elsewhere.
    explicit XdgUrlLauncher(QString program = QStringLiteral("xdg-open"));

    void open(const QString &url) override;

private:
    QString m_program;
};

} // namespace quolm::platform
