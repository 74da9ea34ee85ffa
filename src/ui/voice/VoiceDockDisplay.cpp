/*
 * Works out everything the dock shows from one voice state, as a plain function that keeps nothing
 * between calls. The flags are derived first, and then one branch picks the status text and the
 * dot together.
 */
#include "ui/voice/VoiceDockDisplay.h"

#include "ui/voice/VoiceFlowState.h"

namespace quolm::ui {

VoiceDockDisplay VoiceDockDisplay::from(const VoiceFlowState &flow) {
    using Entry = VoiceDockText::Entry;
    const VoiceSnapshot &snapshot = flow.snapshot;
    const QString &state = snapshot.state;
    const bool connected = state == QLatin1String("connected");
    const bool error = state == QLatin1String("error");
    const bool busy = flow.joiningKey.has_value();

    VoiceDockDisplay display;
    display.room = snapshot.roomKey.value_or(QString());
    display.active = snapshot.roomKey.has_value() || snapshot.reconnecting || connected || error ||
                     state == QLatin1String("joining") || state == QLatin1String("leaving");
    display.live = connected && !snapshot.reconnecting;
    display.pushToTalk = flow.pushToTalk;
    display.muted = snapshot.muted;
    // A pending join blocks talking and leaving even while the current room is still connected.
    display.talkEnabled = display.live && !busy;
    // A room that is being reconnected can be left; one on its way in or
    // out cannot.
    display.leaveEnabled = !busy && (connected || error || snapshot.reconnecting);

    // Reconnecting is asked first because it can come with another state: "connected" while
    // reconnecting must read Reconnecting, not an active microphone. Joining and leaving keep the
    // idle dot, and a state no branch knows keeps the default NotConnected.
    if (snapshot.reconnecting) {
        display.status = Entry::Reconnecting;
        display.dot = Dot::Reconnecting;
    } else if (state == QLatin1String("joining")) {
        display.status = Entry::Joining;
    } else if (state == QLatin1String("leaving")) {
        display.status = Entry::Leaving;
    } else if (error) {
        display.status = Entry::Unavailable;
        display.dot = Dot::Error;
    } else if (display.live) {
        display.status = snapshot.muted ? Entry::MicrophoneMuted : Entry::MicrophoneActive;
        display.dot = Dot::Connected;
    }
    return display;
}

} // namespace quolm::ui
