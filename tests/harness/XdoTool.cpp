#include "harness/XdoTool.h"

#include <QProcess>
#include <QTest>

namespace quolm::test {
namespace {

QStringList lines(const std::optional<QByteArray> &out) {
    // No match is exit status 1: an empty list.
    return out ? QString::fromLatin1(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList{};
}

} // namespace

std::optional<QByteArray> XdoTool::run(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(stepMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QStringList XdoTool::windowsNamed(const QString &pattern) {
    return lines(
        run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern}));
}

QStringList XdoTool::windowsOf(qint64 processId) {
    return lines(run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(processId)}));
}

QString XdoTool::focusAndType(const QString &window, const QList<QStringList> &steps) {
    // No window manager runs on the bare server, so the window is given the
    // input focus directly rather than "activated".
    if (!run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}))
        return QStringLiteral("cannot focus the window");
    // Qt sees the focus change through its event queue.
    QTest::qWait(200);
    for (const QStringList &step : steps) {
        if (!run(step))
            return step.join(QLatin1Char(' '));
    }
    return {};
}

} // namespace quolm::test
