#include "native/updater/ProcessRestarter.h"

#include "common/Failure.h"

#include <QFileInfo>
#include <QProcess>

namespace quolm::updater {

ProcessRestarter::ProcessRestarter(QString program, QStringList arguments, QuitRequest quit)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_quit(std::move(quit)) {}

QStringList ProcessRestarter::forwardedArguments(const QStringList &commandLine) {
    static const QStringList diagnostics{QStringLiteral("--exit-after-first-paint"),
                                         QStringLiteral("--report-signed-in-paint"),
                                         QStringLiteral("--version")};
    QStringList forwarded;
    for (qsizetype i = 1; i < commandLine.size(); ++i) {
        if (!diagnostics.contains(commandLine[i]))
            forwarded.append(commandLine[i]);
    }
    return forwarded;
}

void ProcessRestarter::restart() const {
    // An absolute program only: a bare name would be looked up on PATH and
    // could start something else.
    const QFileInfo program(m_program);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        throw Failure(QStringLiteral("UPDATE_RESTART_FAILED"));
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(m_arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // The new process outlives this one: it must not write into this one's
    // pipes, whose reader may be gone (a write there would end it).
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw Failure(QStringLiteral("UPDATE_RESTART_FAILED"));
    if (m_quit)
        m_quit();
}

} // namespace quolm::updater
