#pragma once

#include "native/voice_overlay/OverlaySnapshot.h"
#include "platform/WindowService.h"

#include <QCoroTask>
#include <QJsonValue>

#include <functional>

namespace quolm::overlay {

class OverlayState;

// The overlay's operations: the main window's published voice view, the two
// overlay windows, and their normal and game modes. Every operation that
// changes the state sends the whole state to each window that exists.
// Failures are raised as Failure: a code, or the window service's own text.
class OverlayController {
public:
    using EventSink =
        std::function<void(const QString &targetLabel, const QString &event, const QJsonValue &payload)>;

    OverlayController(OverlayState &state, platform::WindowService &windows, EventSink sendEvent);

    // Stores a VoiceView from the main window; the decoded record must still
    // pass validateVoiceView ("INVALID_OVERLAY_PAYLOAD").
    OverlaySnapshot publishVoice(VoiceView voice);
    OverlaySnapshot snapshot() const;
    OverlaySnapshot publishOverlayState();

    // Creates the windows when needed, places them on the main window's
    // monitor unless the overlay is already open, and shows the captions in
    // normal mode. Only the main window may open it.
    QCoro::Task<OverlaySnapshot> openOverlay(QString caller);
    OverlaySnapshot enterNormalMode(bool showMainWindow);
    OverlaySnapshot hideOverlay();
    OverlaySnapshot enterGameMode();

    // How each overlay window is built.
    static platform::WindowAttributes windowAttributes(const QString &label);

private:
    QCoro::Task<> ensureOverlayWindows();
    void placeOnMainMonitor();
    void placeControlsAboveCaptions();
    void showMainWindow();

    OverlayState &m_state;
    platform::WindowService &m_windows;
    EventSink m_sendEvent;
};

} // namespace quolm::overlay
