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

Q_SIGNALS:
    void eventEmitted(const QString &targetLabel, const QString &event, const QJsonValue &payload);
    void windowDragRequested(const QString &callerLabel);
};

} // namespace quolm
