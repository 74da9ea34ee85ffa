/*
 * Runs the overlay's two windows and keeps the shared state in step with them. Operations
 * typically act on the windows first, then edit OverlayState, then send the whole snapshot through
 * publishOverlayState. Opening creates missing windows and goes through normal mode; game mode
 * needs an open overlay, and a failed switch falls back to normal mode. Steps whose failure must
 * not stop an operation are wrapped in ignoringFailure, while other failures reach the caller.
 */
#include "native/voice_overlay/OverlayController.h"

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "native/voice_overlay/OverlayState.h"

#include <algorithm>
#include <cmath>

namespace quolm::overlay {
namespace {

using platform::Monitor;

// Default placement, logical pixels: the captions window is 600 wide and its
// top edge sits 340 above the monitor's bottom; the controls window is
// centred 54 above it.
constexpr double captionsWidth = 600;
constexpr double captionsLift = 340;
constexpr double controlsOffsetX = 186;
constexpr double controlsOffsetY = 54;
// Game mode keeps the controls window (228 × 48, with room to spare) inside
// the monitor.
constexpr double controlsWidth = 228;
constexpr double controlsHeightWithMargin = 60;

// Drops the fraction toward zero: an offset of 54 at scale 1.25 is 67.5 and becomes 67 physical
// pixels.
int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

template <typename Operation> void ignoringFailure(Operation operation) {
    try {
        operation();
    } catch (...) {
        // The operation's result does not depend on this step.
    }
}

// Clears the busy flag however the creation ends, including a task that is
// dropped while it waits.
class BusyMark {
public:
    explicit BusyMark(OverlayState &state)
        : m_state(state) {}
    ~BusyMark() { m_state.clearBusy(); }
    // A copy would clear the flag when it was destroyed, while the creation was still under way.
    BusyMark(const BusyMark &) = delete;
    BusyMark &operator=(const BusyMark &) = delete;

private:
    OverlayState &m_state;
};

} // namespace

OverlayController::OverlayController(OverlayState &state, platform::WindowService &windows,
                                     EventSink sendEvent)
    : m_state(state)
    , m_windows(windows)
    , m_sendEvent(std::move(sendEvent)) {}

// Any label other than the captions label gets the controls layout. Both windows start hidden and
// unfocused, so creating them shows nothing until a later show.
platform::WindowAttributes OverlayController::windowAttributes(const QString &label) {
    platform::WindowAttributes attributes;
    attributes.label = label;
    attributes.decorations = false;
    attributes.shadow = false;
    attributes.transparent = true;
    attributes.alwaysOnTop = true;
    attributes.inTaskbar = false;
    attributes.visible = false;
    attributes.focused = false;
    if (label == labels::voiceCaptions) {
        attributes.title = QStringLiteral("Quolm Voice Captions");
        attributes.overlayKind = QStringLiteral("captions");
        attributes.size = QSize(600, 280);
        attributes.minimumSize = QSize(360, 200);
        attributes.resizable = true;
    } else {
        attributes.title = QStringLiteral("Quolm · Return to normal mode");
        attributes.overlayKind = QStringLiteral("controls");
        attributes.size = QSize(228, 48);
        attributes.minimumSize = QSize(228, 48);
        attributes.resizable = false;
    }
    return attributes;
}

OverlaySnapshot OverlayController::snapshot() const {
    return m_state.snapshot();
}

OverlaySnapshot OverlayController::publishOverlayState() {
    // One snapshot serves all windows, so they receive the same payload. This throws when the
    // state is unusable, before anything is sent.
    const OverlaySnapshot current = m_state.snapshot();
    const QJsonValue payload = current.toJson();
    for (const QString &label : {labels::main, labels::voiceCaptions, labels::voiceControls}) {
        // A window whose delivery fails does not keep the remaining ones from getting the state.
        if (m_windows.exists(label))
            ignoringFailure([&] { m_sendEvent(label, overlayStateEvent, payload); });
    }
    return current;
}

OverlaySnapshot OverlayController::publishVoice(VoiceView voice) {
    // Checked before the state is touched, so a refused view leaves the previous one in place.
    if (!validateVoiceView(voice))
        throw Failure(QStringLiteral("INVALID_OVERLAY_PAYLOAD"));
    if (!voice.room)
        keepOnlyTestCaptions(voice);
    m_state.change([&voice](OverlaySnapshot &fields) { fields.voice = std::move(voice); });
    return publishOverlayState();
}

QCoro::Task<> OverlayController::ensureOverlayWindows() {
    if (!m_state.tryMarkBusy())
        throw Failure(QStringLiteral("OVERLAY_BUSY"));
    // Made only after tryMarkBusy succeeded; built earlier, it would let a refused second call
    // clear the flag of the creation still running.
    const BusyMark mark(m_state);
    for (const QString &label : {labels::voiceCaptions, labels::voiceControls}) {
        // Control may return to the event loop while this waits, which is why the busy flag must
        // cover the loop. After a failure on the second window, a retry creates only the missing
        // one.
        if (!m_windows.exists(label))
            co_await m_windows.create(windowAttributes(label));
    }
    // An open overlay keeps the place the user gave it.
    if (!m_state.snapshot().open)
        placeOnMainMonitor();
}

void OverlayController::placeOnMainMonitor() {
    if (!m_windows.exists(labels::main))
        return;
    std::optional<Monitor> monitor;
    try {
        monitor = m_windows.currentMonitor(labels::main);
    } catch (...) {
        return; // the windows keep their places
    }
    if (!monitor)
        return;
    // Monitor geometry is divided by the scale to get logical pixels. A 1920 × 1080 monitor at the
    // origin with scale 1.5 measures 1280 × 720, which puts the captions at (340, 380) and the
    // controls at (526, 326).
    const double scale = monitor->scaleFactor;
    const double width = monitor->size.width() / scale;
    const double height = monitor->size.height() / scale;
    // On a monitor narrower than the captions window the offset would be negative; the maximum
    // keeps the left edge on the monitor, and the next line does the same for the top.
    const double x = monitor->position.x() / scale + std::max((width - captionsWidth) * 0.5, 0.0);
    const double y = monitor->position.y() / scale + std::max(height - captionsLift, 0.0);
    m_windows.setLogicalPosition(labels::voiceCaptions, QPointF(x, y));
    m_windows.setLogicalPosition(labels::voiceControls, QPointF(x + controlsOffsetX, y - controlsOffsetY));
}

QCoro::Task<OverlaySnapshot> OverlayController::openOverlay(QString caller) {
    if (caller != labels::main)
        throw Failure(QStringLiteral("MAIN_WINDOW_REQUIRED"));
    co_await ensureOverlayWindows();
    // Undoes what an earlier game mode set on the captions, such as ignoring the mouse, before
    // they are shown.
    enterNormalMode(false);
    if (!m_windows.exists(labels::voiceCaptions))
        throw Failure(QStringLiteral("OVERLAY_NOT_FOUND"));
    m_windows.show(labels::voiceCaptions);
    // Set only after show returned, so a failure there does not mark the overlay as open.
    m_state.change([](OverlaySnapshot &fields) { fields.open = true; });
    co_return publishOverlayState();
}

void OverlayController::showMainWindow() {
    if (!m_windows.exists(labels::main))
        return;
    // Each step is guarded on its own, so a failed show still lets the window be unminimised and
    // focused.
    ignoringFailure([this] { m_windows.show(labels::main); });
    ignoringFailure([this] { m_windows.unminimise(labels::main); });
    ignoringFailure([this] { m_windows.focus(labels::main); });
}

OverlaySnapshot OverlayController::enterNormalMode(bool showMain) {
    // Failures here reach the caller before the game flag is cleared, so the state does not claim
    // normal mode while the captions may still ignore the mouse.
    if (m_windows.exists(labels::voiceCaptions)) {
        m_windows.setIgnoreMouseEvents(labels::voiceCaptions, false);
        m_windows.setFocusable(labels::voiceCaptions, true);
        m_windows.setResizable(labels::voiceCaptions, true);
    }
    if (m_windows.exists(labels::voiceControls))
        ignoringFailure([this] { m_windows.hide(labels::voiceControls); });
    m_state.change([](OverlaySnapshot &fields) { fields.game = false; });
    if (showMain)
        showMainWindow();
    return publishOverlayState();
}

OverlaySnapshot OverlayController::hideOverlay() {
    // Normal mode comes first so that the captions accept the mouse and focus again by the time
    // they are next shown.
    enterNormalMode(false);
    for (const QString &label : {labels::voiceCaptions, labels::voiceControls}) {
        if (m_windows.exists(label))
            ignoringFailure([&] { m_windows.hide(label); });
    }
    m_state.change([](OverlaySnapshot &fields) { fields.open = false; });
    return publishOverlayState();
}

// Works in physical pixels, unlike the default placement. At scale 1.5 on a 1920 × 1080 monitor at
// the origin, captions at (510, 570) put the controls at (510, 489); captions at y 30 would give
// -51, which is clamped to 0.
void OverlayController::placeControlsAboveCaptions() {
    const QPoint captions = m_windows.outerPosition(labels::voiceCaptions);
    const double scale = m_windows.scaleFactor(labels::voiceCaptions);
    const std::optional<Monitor> monitor = m_windows.currentMonitor(labels::voiceCaptions);
    QPoint target = captions;
    if (monitor) {
        const QPoint origin = monitor->position;
        const QSize size = monitor->size;
        // The inner maximum keeps the upper bound from falling below the lower one when the
        // monitor is smaller than the window; std::clamp requires that order.
        target.setX(std::clamp(captions.x(), origin.x(),
                               origin.x() + std::max(size.width() - truncated(controlsWidth * scale), 0)));
        target.setY(std::clamp(captions.y() - truncated(controlsOffsetY * scale), origin.y(),
                               origin.y() +
                                   std::max(size.height() - truncated(controlsHeightWithMargin * scale), 0)));
    }
    m_windows.setPhysicalPosition(labels::voiceControls, target);
    m_windows.setFocusable(labels::voiceControls, false);
    m_windows.show(labels::voiceControls);
    m_windows.setFocusable(labels::voiceCaptions, false);
    m_windows.setResizable(labels::voiceCaptions, false);
    // Comes last: the captions stop taking clicks only once the controls, the way back, have been
    // shown.
    m_windows.setIgnoreMouseEvents(labels::voiceCaptions, true);
}

OverlaySnapshot OverlayController::enterGameMode() {
    if (!m_state.snapshot().open)
        throw Failure(QStringLiteral("OPEN_OVERLAY_FIRST"));
    if (!m_windows.exists(labels::voiceCaptions) || !m_windows.exists(labels::voiceControls))
        throw Failure(QStringLiteral("OVERLAY_NOT_FOUND"));
    try {
        placeControlsAboveCaptions();
    } catch (...) {
        // A half-made game mode would leave the user with a window that
        // ignores the mouse and no way back: return to normal mode first.
        const QString error = currentFailureCode();
        // A failure while restoring is dropped, so the caller gets the code saved from the
        // original one.
        ignoringFailure([this] { enterNormalMode(true); });
        throw Failure(error);
    }
    // Recorded only after every window step succeeded. Minimising the main window afterwards is
    // optional and cannot undo the mode.
    m_state.change([](OverlaySnapshot &fields) { fields.game = true; });
    if (m_windows.exists(labels::main))
        ignoringFailure([this] { m_windows.minimise(labels::main); });
    return publishOverlayState();
}

} // namespace quolm::overlay
