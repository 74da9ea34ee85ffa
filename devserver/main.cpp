// quolm-devserver: the stand-in services the client talks to during
// development, in tests and in demos.
//
// Contract relied on by tests and scripts: once listening, exactly one line
//   quolm-devserver listening on http://127.0.0.1:<port>
// goes to stdout. Any startup failure is one line on stderr and exit status 1;
// SIGTERM or SIGINT ends the process with status 0.

#include "DemoData.h"
#include "DevServer.h"
#include "SignalWatcher.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>

using namespace quolm::devserver;

namespace {

constexpr quint16 defaultPort = 8787;

int failStartup(const QString &message) {
    std::fprintf(stderr, "quolm-devserver: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The checked-out fixture wins, so edits to it apply without a rebuild; the
// copy next to the executable serves builds whose source tree is gone.
QString defaultFixturePath() {
    const QString sourceTree = QString::fromUtf8(QUOLM_DEVSERVER_SOURCE_FIXTURES);
    if (QFileInfo::exists(sourceTree))
        return sourceTree;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fixtures/demo.json");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quolm-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in services for developing and testing Quolm Raruri. Listens on 127.0.0.1 only."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringLiteral("port"),
        QStringLiteral("TCP port to listen on (default %1); 0 picks a free one.").arg(defaultPort),
        QStringLiteral("N"), QString::number(defaultPort));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"),
                                            QStringLiteral("Demo data to serve (default: %1).")
                                                .arg(QDir::toNativeSeparators(defaultFixturePath())),
                                            QStringLiteral("PATH"));
    const QCommandLineOption updateReleaseOption(
        QStringLiteral("update-release"),
        QStringLiteral("Offer the release in DIR through the update service (release.json, the archive "
                       "and its .minisig); without it the service answers that there is no update."),
        QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.addOption(updateReleaseOption);

    if (!parser.parse(QCoreApplication::arguments()))
        return failStartup(parser.errorText());
    if (parser.isSet(helpOption))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty())
        return failStartup(
            QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().constFirst()));

    bool portValid = false;
    const uint port = parser.value(portOption).toUInt(&portValid);
    if (!portValid || port > 65535)
        return failStartup(QStringLiteral("--port needs a number from 0 to 65535, not \"%1\"")
                               .arg(parser.value(portOption)));

    // Caught before listening, so a signal sent as soon as the listening line
    // appears already ends the process cleanly.
    SignalWatcher signalWatcher;
    QString problem;
    if (!signalWatcher.watch({SIGTERM, SIGINT}, &problem))
        return failStartup(problem);
    QObject::connect(&signalWatcher, &SignalWatcher::received, &app, [] { QCoreApplication::exit(0); });

    DemoData data;
    const QString fixturePath =
        parser.isSet(fixturesOption) ? parser.value(fixturesOption) : defaultFixturePath();
    if (!data.load(fixturePath, &problem))
        return failStartup(problem);

    DevServer server(data);
    if (parser.isSet(updateReleaseOption) &&
        !server.setUpdateRelease(parser.value(updateReleaseOption), &problem))
        return failStartup(problem);
    if (server.listen(quint16(port), &problem) == 0)
        return failStartup(problem);

    std::printf("quolm-devserver listening on %s\n", server.baseUrl().toString().toUtf8().constData());
    std::fflush(stdout);

    return QCoreApplication::exec();
}
