#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

namespace quolm {

// The answer to one host command: a JSON value, or one error string.
struct CommandResult {
    bool ok = false;
    QJsonValue value;
    QString error;

    static CommandResult success(QJsonValue value) { return {true, std::move(value), {}}; }
    static CommandResult failure(QString error) { return {false, QJsonValue::Null, std::move(error)}; }
};

// What the UI layer sees of the Host: named commands with JSON arguments, and
// events addressed to windows by label. The Host's command bus implements it;
// the UI layer only ever holds this interface, through its HostBridge.
class HostChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Arguments are taken by value: the call may outlive the caller's copies.
    virtual QCoro::Task<CommandResult> invoke(QString callerLabel, QString name, QJsonObject args) = 0;

    // A window asks to be dragged by the pointer: a shell service, not a host
    // command. A window can only ever ask for itself (its bridge fixes the
    // label); the Host does it or, where the desktop cannot, leaves it.
    void requestWindowDrag(const QString &callerLabel) { Q_EMIT windowDragRequested(callerLabel); }

    // The shell's global-shortcut service, a shell service too: key
    // combinations ("F8") that reach a window wherever the keyboard focus
    // is, while the focused application still receives them. Only the main
    // window may register. Answers the registration's id, or raises a
    // Failure carrying the service's sentence or code; a channel without the
    // service raises "GLOBAL_SHORTCUTS_UNAVAILABLE".
    virtual int registerGlobalShortcut(const QString &callerLabel, const QString &keys);
    // Gives back one of the caller's own registrations; any other id is
    // ignored.
    virtual void unregisterGlobalShortcut(const QString &callerLabel, int id);

Q_SIGNALS:
    void eventEmitted(const QString &targetLabel, const QString &event, const QJsonValue &payload);
    void windowDragRequested(const QString &callerLabel);
    // A registered combination went down (pressed) or up, for the window
    // that registered it.
    void globalShortcutChanged(const QString &targetLabel, int id, bool pressed);
};

} // namespace quolm
