#pragma once

#include <QString>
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
    // Print "<product name> <version>" and exit 0 without opening a window.
    bool printVersion = false;
    // Check for an update, and install it and restart into it, without a
    // window ("--update"); each outcome line is also appended to the file
    // after "--update-report" when one is given.
    bool update = false;
    QString updateReport;
    // Diagnostic: once signed in, join this order's voice room
    // ("--join-order-voice=<order id>") and print "voice-joined-ns
    // <monotonic ns>" when in the room, or "voice-join-failed <message
    // line>" when the join ends otherwise; keep running. Used by the voice
    // benchmark, which measures the process in the room afterwards.
    QString joinOrderVoice;
    // With --join-order-voice: push-to-talk is on before the join
    // ("--push-to-talk"), so the room is entered muted.
    bool pushToTalk = false;
    // What is wrong with the command line; the client then exits with
    // usageStatus without opening a window.
    QString usageError;

    static constexpr int usageStatus = 2;

    static LaunchOptions parse(const QStringList &arguments);
};

} // namespace quolm::app
