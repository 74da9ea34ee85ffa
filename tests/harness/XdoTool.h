#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::test {

// A person at the keyboard of the X server in $DISPLAY, through xdotool:
// finds windows, gives one the input focus and types into it.
class XdoTool final {
public:
    static constexpr int stepMs = 30000;

    // xdotool with a deadline; its standard output, or none on a failure.
    static std::optional<QByteArray> run(const QStringList &arguments);
    // The visible windows whose name matches pattern.
    static QStringList windowsNamed(const QString &pattern);
    // The visible windows of the process.
    static QStringList windowsOf(qint64 processId);
    // Gives window the input focus and runs each step ("type", "key" …);
    // answers the step that failed, or an empty string.
    static QString focusAndType(const QString &window, const QList<QStringList> &steps);
};

} // namespace quolm::test
