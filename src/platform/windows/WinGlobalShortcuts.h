#pragma once

#include "platform/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <chrono>
#include <map>

namespace quolm::platform {

// Global shortcuts on Windows: one system hot key per combination, owned by
// the GUI thread. The system reports a hot key only when it goes down, so a
// held key is watched on a short timer until it is up again.
class WinGlobalShortcuts final : public GlobalShortcuts, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit WinGlobalShortcuts(QObject *parent = nullptr);
    ~WinGlobalShortcuts() override;

    using GlobalShortcuts::registerShortcut;
    int registerShortcut(const ShortcutKeys &keys) override;
    void unregisterShortcut(int id) override;

    // How often a held key is looked at; tests shorten it.
    std::chrono::milliseconds releasePollPeriod{15};

private:
    struct Registration {
        ShortcutKeys keys;
        unsigned virtualKey = 0;
        bool held = false;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void hotKeyPressed(int id);
    void pollReleases();

    std::map<int, Registration> m_registrations;
    // Ids of the system hot keys: 0x0000 to 0xBFFF belong to applications.
    int m_nextId = 1;
    QTimer m_releasePoll;
};

} // namespace quolm::platform
