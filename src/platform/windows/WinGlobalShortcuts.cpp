/*
 * Registers system hot keys and turns their messages into pressed and released signals. One id
 * ties together the system hot key, its entry in the map and the signals. A hot key message passes
 * through the native event filter to hotKeyPressed(), which marks the entry held and starts the
 * timer; pollReleases() clears the mark once the key is up. Hot keys without a window belong to
 * the thread that registered them, so registering, unregistering and destruction must happen on
 * that same thread.
 */
#include "platform/windows/WinGlobalShortcuts.h"

#include "common/Failure.h"
#include "platform/windows/WinKeys.h"

#include <QCoreApplication>

#include <windows.h>

#include <optional>
#include <vector>

namespace quolm::platform {
namespace {

UINT winModifiers(Qt::KeyboardModifiers modifiers) {
    // MOD_NOREPEAT: a held key reports its press once, not at the keyboard's
    // repeat rate.
    UINT mask = MOD_NOREPEAT;
    // Ctrl+Shift gives MOD_NOREPEAT | MOD_CONTROL | MOD_SHIFT; a modifier outside these four is
    // left out of the mask.
    if (modifiers.testFlag(Qt::ShiftModifier))
        mask |= MOD_SHIFT;
    if (modifiers.testFlag(Qt::ControlModifier))
        mask |= MOD_CONTROL;
    if (modifiers.testFlag(Qt::AltModifier))
        mask |= MOD_ALT;
    if (modifiers.testFlag(Qt::MetaModifier))
        mask |= MOD_WIN;
    return mask;
}

QString systemErrorText(DWORD error) {
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast; LocalFree must release it. If there is no text, length is 0 and the result is
    // empty.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const QString text = QString::fromWCharArray(buffer, int(length)).trimmed();
    LocalFree(buffer);
    return text;
}

} // namespace

WinGlobalShortcuts::WinGlobalShortcuts(QObject *parent)
    : GlobalShortcuts(parent) {
    // The application object must exist by now, and still exist when the destructor removes the
    // filter.
    QCoreApplication::instance()->installNativeEventFilter(this);
    connect(&m_releasePoll, &QTimer::timeout, this, &WinGlobalShortcuts::pollReleases);
}

WinGlobalShortcuts::~WinGlobalShortcuts() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const auto &[id, registration] : m_registrations)
        UnregisterHotKey(nullptr, id);
}

int WinGlobalShortcuts::registerShortcut(const ShortcutKeys &keys) {
    const std::optional<unsigned> key = win::virtualKey(keys.key);
    if (!key)
        throw Failure(QStringLiteral("%1 is not on this keyboard").arg(keys.toText()));
    // Checked before asking the system, so that a combination of our own is not reported as taken
    // by another application.
    for (const auto &[id, registration] : m_registrations) {
        if (registration.keys == keys)
            throw Failure(QStringLiteral("%1 is already registered").arg(keys.toText()));
    }
    // The id is used up even if the registration fails: after a failure with id 1 the next attempt
    // gets 2.
    const int id = m_nextId++;
    // Without a window the hot key is posted to this thread's queue.
    if (!RegisterHotKey(nullptr, id, winModifiers(keys.modifiers), *key)) {
        // Read first, before another call can overwrite the thread's last error.
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            throw Failure(QStringLiteral("%1 is already in use by another application").arg(keys.toText()));
        throw Failure(
            QStringLiteral("%1 cannot be registered: %2").arg(keys.toText(), systemErrorText(error)));
    }
    m_registrations.emplace(id, Registration{keys, *key});
    return id;
}

void WinGlobalShortcuts::unregisterShortcut(int id) {
    // With the entry gone, a hot key message still in the queue is ignored by the filter, and a
    // held shortcut sends no released().
    if (m_registrations.erase(id) == 0)
        return;
    UnregisterHotKey(nullptr, id);
}

bool WinGlobalShortcuts::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    // Thread messages (no window) pass the dispatcher's filter only.
    if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
        return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_HOTKEY || msg->hwnd != nullptr)
        return false;
    const int id = int(msg->wParam);
    if (!m_registrations.contains(id))
        return false;
    hotKeyPressed(id);
    return true;
}

void WinGlobalShortcuts::hotKeyPressed(int id) {
    Registration &registration = m_registrations.at(id);
    // A key let go and pressed again between two polls counts as one hold.
    if (registration.held)
        return;
    registration.held = true;
    // One timer serves all held keys; restarting it would delay the release of a key held earlier.
    if (!m_releasePoll.isActive())
        m_releasePoll.start(releasePollPeriod);
    // Emitted last, because a receiver may unregister this id and so destroy the entry referred to
    // above.
    Q_EMIT pressed(id);
}

// Looks only at the main key, so letting go of the modifiers first does not end the hold. A
// release is noticed up to about one poll period late.
void WinGlobalShortcuts::pollReleases() {
    bool anyHeld = false;
    std::vector<int> releasedIds;
    for (auto &[id, registration] : m_registrations) {
        if (!registration.held)
            continue;
        // The high bit: the key is down now.
        if (GetAsyncKeyState(int(registration.virtualKey)) & 0x8000) {
            anyHeld = true;
            continue;
        }
        registration.held = false;
        releasedIds.push_back(id);
    }
    if (!anyHeld)
        m_releasePoll.stop();
    // A receiver may unregister; the map is no longer walked here.
    for (const int id : releasedIds)
        Q_EMIT released(id);
}

} // namespace quolm::platform
