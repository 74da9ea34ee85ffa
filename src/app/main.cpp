#include "app/ClientApplication.h"
#include "app/LaunchOptions.h"
#include "platform/CoreDumpPolicy.h"
#include "platform/FontCacheWarmup.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    // First, before a token or a password can be in memory.
    if (!quolm::platform::CoreDumpPolicy::applyAtStart())
        std::fputs("quolm-raruri: could not keep this process out of core dumps\n", stderr);
    // Read while the application object connects to the display.
    quolm::platform::FontCacheWarmup fonts;
    QApplication app(argc, argv);
    fonts.wait();
    quolm::app::ClientApplication client(app, quolm::app::LaunchOptions::parse(app.arguments()));
    return client.run();
}
