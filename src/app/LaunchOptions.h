#pragma once

#include <QStringList>

namespace quolm::app {

// The command line of the client.
struct LaunchOptions {
    // One main window without tray or host services, as the UI layer runs
    // outside the Host.
    bool noHost = false;
    // Diagnostic: print "first-paint-ns <monotonic ns>" on the main window's
    // first paint and exit 0. Used by the start-up benchmark and smoke tests.
    bool exitAfterFirstPaint = false;
    // Diagnostic: print "signed-in-paint-ns <monotonic ns>" when the
    // signed-in layout is first painted, and keep running. Used by the
    // signed-in benchmark, which measures the idle process afterwards.
    bool reportSignedInPaint = false;

    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace quolm::app
