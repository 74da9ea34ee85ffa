#pragma once

#include "common/WindowLabels.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quolm::host {

// The JSON type an argument must have.
enum class JsonKind { Boolean, String, Number, Object, Array };

// One named argument of a command. An optional argument may be missing or
// null. A custom decoder checks a whole record (beyond its JSON type) and
// answers an empty string when it fits, else what is wrong with it.
struct ArgumentSpec {
    QString name;
    JsonKind kind = JsonKind::String;
    bool optional = false;
    std::function<QString(const QJsonValue &)> decode = {};
};

// Which caller windows a command accepts, and what any other caller gets.
struct CallerRule {
    QStringList labels; // empty: every window
    QString error;

    static CallerRule anyWindow() { return {}; }
    static CallerRule mainWindowOnly() { return {{labels::main}, QStringLiteral("MAIN_WINDOW_REQUIRED")}; }
    bool accepts(const QString &label) const { return labels.isEmpty() || labels.contains(label); }
};

// What a command body receives: the caller's label and the decoded arguments.
struct CommandCall {
    QString caller;
    QJsonObject args;

    bool boolean(const QString &name) const { return args.value(name).toBool(); }
    QString string(const QString &name) const { return args.value(name).toString(); }
    QJsonValue value(const QString &name) const { return args.value(name); }
};

// A body answers a JSON value or raises a Failure whose code is the error string.
using CommandBody = std::function<QCoro::Task<QJsonValue>(CommandCall)>;

struct CommandDefinition {
    QString name;
    QList<ArgumentSpec> arguments;
    CallerRule callers;
    CommandBody body;
};

} // namespace quolm::host
