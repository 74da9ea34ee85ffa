#include "app/LaunchOptions.h"

namespace quolm::app {

LaunchOptions LaunchOptions::parse(const QStringList &arguments) {
    LaunchOptions options;
    // Unknown arguments are ignored: the desktop may pass its own.
    options.noHost = arguments.contains(QStringLiteral("--no-host"));
    options.exitAfterFirstPaint = arguments.contains(QStringLiteral("--exit-after-first-paint"));
    options.reportSignedInPaint = arguments.contains(QStringLiteral("--report-signed-in-paint"));
    return options;
}

} // namespace quolm::app
