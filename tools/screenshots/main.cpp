// quolm-screenshots: renders every built view of the client to PNG files
// against an in-process copy of the stand-in services, in English and
// Simplified Chinese at the standard and extra-large text sizes.
//
//   quolm-screenshots <output directory> [fixture]

#include "DemoData.h"
#include "DevServer.h"
#include "ScreenshotTour.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: quolm-screenshots <output directory> [fixture]\n");
        return 2;
    }
    const QString fixture = arguments.size() > 2 ? arguments.at(2) : QStringLiteral(QUOLM_DEMO_FIXTURE);
    quolm::devserver::DemoData data;
    QString problem;
    if (!data.load(fixture, &problem)) {
        std::fprintf(stderr, "quolm-screenshots: %s\n", qPrintable(problem));
        return 1;
    }
    quolm::devserver::DevServer server(data);
    if (server.listen(0, &problem) == 0) {
        std::fprintf(stderr, "quolm-screenshots: %s\n", qPrintable(problem));
        return 1;
    }
    quolm::ui::Theme::install(app);

    const QDir output(arguments.at(1));
    quolm::tools::ScreenshotTour tour(server.baseUrl(), output);
    for (const char *language : {"en", "zh-CN"}) {
        for (const char *size : {"standard", "xlarge"}) {
            if (!tour.run(QString::fromLatin1(language), QString::fromLatin1(size), &problem)) {
                std::fprintf(stderr, "quolm-screenshots: %s %s: %s\n", language, size, qPrintable(problem));
                return 1;
            }
            std::printf("%s/%s-%s\n", qPrintable(output.absolutePath()), language, size);
        }
    }
    return 0;
}
