#pragma once

#include "platform/GlobalShortcuts.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace quolm::test {

// What a shortcut service reported, in order: "pressed 1", "released 1".
class ShortcutDelivery : public QObject {
public:
    explicit ShortcutDelivery(platform::GlobalShortcuts &shortcuts) {
        connect(&shortcuts, &platform::GlobalShortcuts::pressed, this,
                [this](int id) { events.append(QStringLiteral("pressed %1").arg(id)); });
        connect(&shortcuts, &platform::GlobalShortcuts::released, this,
                [this](int id) { events.append(QStringLiteral("released %1").arg(id)); });
    }
    static QStringList tap(int id) {
        return {QStringLiteral("pressed %1").arg(id), QStringLiteral("released %1").arg(id)};
    }
    // Keys reach this process in the order typed, so once the last key's
    // release is here everything typed before it is here too.
    bool waitForRelease(int id) {
        return QTest::qWaitFor([&] { return events.contains(QStringLiteral("released %1").arg(id)); });
    }
    QStringList events;
};

// The person typing, through xdotool.
inline bool typeKeys(const QStringList &xdotoolArguments) {
    return QProcess::execute(QStringLiteral("xdotool"), xdotoolArguments) == 0;
}

} // namespace quolm::test
