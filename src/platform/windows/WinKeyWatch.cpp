#include "platform/windows/WinKeyWatch.h"

#include "common/Failure.h"
#include "platform/windows/WinKeys.h"

#include <QMetaObject>

#include <windows.h>

#include <optional>
#include <vector>

namespace quolm::platform {

// The system calls a low-level hook without any data of ours: the one
// watcher of the process is kept here.
struct WinKeyHook {
    static inline WinKeyWatch *watching = nullptr;

    static LRESULT CALLBACK procedure(int code, WPARAM message, LPARAM data) {
        if (code == HC_ACTION && watching) {
            const auto *key = reinterpret_cast<const KBDLLHOOKSTRUCT *>(data);
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
            if (down || up) {
                const unsigned virtualKey = unsigned(key->vkCode);
                WinKeyWatch *watch = watching;
                // Queued: the hook answers at once, and the receivers of
                // pressed() run outside the system's call.
                QMetaObject::invokeMethod(
                    watch, [watch, virtualKey, down] { watch->keyChanged(virtualKey, down); },
                    Qt::QueuedConnection);
            }
        }
        // Never swallowed: the focused window gets every key.
        return CallNextHookEx(nullptr, code, message, data);
    }
};

WinKeyWatch::WinKeyWatch(QObject *parent)
    : GlobalShortcuts(parent) {}

WinKeyWatch::~WinKeyWatch() {
    stopHook();
}

int WinKeyWatch::registerShortcut(const ShortcutKeys &keys) {
    const std::optional<unsigned> key = win::virtualKey(keys.key);
    if (!key)
        throw Failure(QStringLiteral("%1 is not on this keyboard").arg(keys.toText()));
    for (const auto &[id, registration] : m_registrations) {
        if (registration.keys == keys)
            throw Failure(QStringLiteral("%1 is already registered").arg(keys.toText()));
    }
    startHook();
    const int id = m_nextId++;
    m_registrations.emplace(id, Registration{keys, *key});
    return id;
}

void WinKeyWatch::unregisterShortcut(int id) {
    if (m_registrations.erase(id) == 0)
        return;
    if (m_registrations.empty())
        stopHook();
}

void WinKeyWatch::startHook() {
    if (m_hook)
        return;
    if (WinKeyHook::watching)
        throw Failure(
            QStringLiteral("Global shortcuts are not available: another key watcher runs in this process"));
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, &WinKeyHook::procedure, GetModuleHandleW(nullptr), 0);
    if (!hook)
        throw Failure(QStringLiteral("Global shortcuts are not available: the keyboard cannot be watched "
                                     "(system error %1)")
                          .arg(GetLastError()));
    m_hook = hook;
    WinKeyHook::watching = this;
}

void WinKeyWatch::stopHook() {
    if (!m_hook)
        return;
    UnhookWindowsHookEx(static_cast<HHOOK>(m_hook));
    m_hook = nullptr;
    WinKeyHook::watching = nullptr;
    // Keys that go up while nobody watches would stay down here forever.
    m_down.clear();
}

void WinKeyWatch::keyChanged(unsigned virtualKey, bool down) {
    if (down)
        keyPressed(virtualKey);
    else
        keyReleased(virtualKey);
}

Qt::KeyboardModifiers WinKeyWatch::heldModifiers() const {
    Qt::KeyboardModifiers modifiers;
    for (const unsigned key : m_down) {
        if (const std::optional<Qt::KeyboardModifier> modifier = win::modifierOf(key))
            modifiers |= *modifier;
    }
    return modifiers;
}

void WinKeyWatch::keyPressed(unsigned virtualKey) {
    // A held key repeats as presses alone.
    if (m_down.contains(virtualKey))
        return;
    const Qt::KeyboardModifiers modifiers = heldModifiers();
    m_down.insert(virtualKey);
    std::vector<int> pressedIds;
    for (auto &[id, registration] : m_registrations) {
        if (registration.virtualKey == virtualKey && registration.keys.modifiers == modifiers &&
            !registration.held) {
            registration.held = true;
            pressedIds.push_back(id);
        }
    }
    // A receiver may unregister; the map is no longer walked here.
    for (const int id : pressedIds)
        Q_EMIT pressed(id);
}

void WinKeyWatch::keyReleased(unsigned virtualKey) {
    m_down.erase(virtualKey);
    // The modifiers may already be up: the key alone ends the hold.
    std::vector<int> releasedIds;
    for (auto &[id, registration] : m_registrations) {
        if (registration.virtualKey == virtualKey && registration.held) {
            registration.held = false;
            releasedIds.push_back(id);
        }
    }
    for (const int id : releasedIds)
        Q_EMIT released(id);
}

} // namespace quolm::platform
