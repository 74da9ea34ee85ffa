#pragma once

#include "platform/ShortcutKeys.h"

#include <QObject>
#include <QString>

namespace quolm::platform {

// Key combinations that reach the application wherever the keyboard focus
// is: the overlay's way back from game mode and the push-to-talk key. Each
// registration is independent; a held key reports one press and one release,
// however long the keyboard's auto-repeat runs meanwhile.
class GlobalShortcuts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes the combination for this application. Raises a Failure carrying
    // a sentence for the person (the combination belongs to another
    // application, this desktop has no global shortcuts, it is already
    // registered here); nothing stays registered then.
    virtual int registerShortcut(const ShortcutKeys &keys) = 0;
    int registerShortcut(const QString &text) { return registerShortcut(ShortcutKeys::fromText(text)); }

    // Gives the combination back; an unknown id is ignored. No release is
    // reported for a key still held.
    virtual void unregisterShortcut(int id) = 0;

Q_SIGNALS:
    void pressed(int id);
    void released(int id);
};

} // namespace quolm::platform
