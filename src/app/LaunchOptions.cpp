/*
 * Reads the argument list into a LaunchOptions by text matches, whatever their order, and records
 * a misuse in usageError instead of stopping.
 */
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
    // As the last argument the flag has no value after it, and updateReport stays empty.
    const qsizetype report = arguments.indexOf(QStringLiteral("--update-report"));
    if (report >= 0 && report + 1 < arguments.size())
        options.updateReport = arguments.at(report + 1);

    const QString joinPrefix = QStringLiteral("--join-order-voice=");
    // The last id wins: =7 and then =9 gives 9. An earlier empty one still leaves its usageError.
    for (const QString &argument : arguments) {
        if (argument.startsWith(joinPrefix))
            options.joinOrderVoice = argument.mid(joinPrefix.size());
        // Without an id the option would silently join nothing.
        if (argument == QLatin1String("--join-order-voice") ||
            (argument.startsWith(joinPrefix) && options.joinOrderVoice.isEmpty()))
            options.usageError =
                QStringLiteral("--join-order-voice needs an order id: --join-order-voice=ID");
    }
    options.pushToTalk = arguments.contains(QStringLiteral("--push-to-talk"));
    // An error already found is kept: a bare --join-order-voice with --push-to-talk reports the
    // missing id.
    if (options.pushToTalk && options.joinOrderVoice.isEmpty() && options.usageError.isEmpty())
        options.usageError = QStringLiteral("--push-to-talk goes with --join-order-voice=ID");
    return options;
}

} // namespace quolm::app
