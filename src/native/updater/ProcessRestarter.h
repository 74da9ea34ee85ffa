#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quolm::updater {

// Starts the client afresh, detached, and then asks this process to quit.
// On a bundle the program is the executable behind the current link
// (BundleLayout::currentExecutable), so the restart runs the version just
// installed.
class ProcessRestarter {
public:
    using QuitRequest = std::function<void()>;

    ProcessRestarter(QString program, QStringList arguments, QuitRequest quit);

    // Starts program with the arguments and, once it runs, requests the
    // quit. Fails with "UPDATE_RESTART_FAILED" (and requests nothing) when
    // it cannot be started.
    void restart() const;

    // The arguments a restart passes on, from this process's own command
    // line (QCoreApplication::arguments(), program name first): all but the
    // program name and the one-shot diagnostic switches, which would make
    // the new process print and exit or report benchmarks.
    static QStringList forwardedArguments(const QStringList &commandLine);

private:
    QString m_program;
    QStringList m_arguments;
    QuitRequest m_quit;
};

} // namespace quolm::updater
