#include "app/LaunchOptions.h"

namespace quolm::app {

LaunchOptions LaunchOptions::parse(const QStringList &arguments) {
    LaunchOptions options;
    // Unknown arguments are ignored: the desktop may pass its own.
    options.noHost = arguments.contains(QStringLiteral("--no-host"));
    options.exitAfterFirstPaint = arguments.contains(QStringLiteral("--exit-after-first-paint"));
    options.reportSignedInPaint = arguments.contains(QStringLiteral("--report-signed-in-paint"));
    options.printVersion = arguments.contains(QStringLiteral("--version"));
    options.update = arguments.contains(QStringLiteral("--update"));
    const qsizetype report = arguments.indexOf(QStringLiteral("--update-report"));
    if (report >= 0 && report + 1 < arguments.size())
        options.updateReport = arguments.at(report + 1);
    return options;
}

} // namespace quolm::app
