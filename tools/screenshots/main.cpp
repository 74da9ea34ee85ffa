// quolm-screenshots: renders every built view of the client to PNG files
// against an in-process copy of the stand-in services, in English and
// Simplified Chinese at the standard and extra-large text sizes.
//
//   quolm-screenshots <output directory> [<language> <text size>]
//
// Without a language and size it renders every combination, each in a
// process of its own, so that each starts exactly as the client does.

#include "DemoData.h"
#include "DevServer.h"
#include "ScreenshotTour.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>

namespace {

int renderOne(QApplication &app, const QDir &output, const QString &language, const QString &size) {
    quolm::devserver::DemoData data;
    QString problem;
    if (!data.load(QStringLiteral(QUOLM_DEMO_FIXTURE), &problem)) {
        std::fprintf(stderr, "quolm-screenshots: %s\n", qPrintable(problem));
        return 1;
    }
    quolm::devserver::DevServer server(data);
    if (server.listen(0, &problem) == 0) {
        std::fprintf(stderr, "quolm-screenshots: %s\n", qPrintable(problem));
        return 1;
    }
    quolm::ui::Theme::install(app);
    quolm::tools::ScreenshotTour tour(server.baseUrl(), output);
    if (!tour.run(language, size, &problem)) {
        std::fprintf(stderr, "quolm-screenshots: %s %s: %s\n", qPrintable(language), qPrintable(size),
                     qPrintable(problem));
        return 1;
    }
    std::printf("%s/%s-%s\n", qPrintable(output.absolutePath()), qPrintable(language), qPrintable(size));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 2 && arguments.size() != 4) {
        std::fprintf(stderr, "usage: quolm-screenshots <output directory> [<language> <text size>]\n");
        return 2;
    }
    const QDir output(arguments.at(1));
    if (arguments.size() == 4)
        return renderOne(app, output, arguments.at(2), arguments.at(3));

    for (const char *language : {"en", "zh-CN"}) {
        for (const char *size : {"standard", "xlarge"}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(),
                      {output.absolutePath(), QString::fromLatin1(language), QString::fromLatin1(size)});
            if (!one.waitForFinished(120000) || one.exitStatus() != QProcess::NormalExit ||
                one.exitCode() != 0)
                return 1;
        }
    }
    return 0;
}
