#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace quolm {
class Updater;
}

namespace quolm::app {

// `quolm-raruri --update`: the update of the settings view without a window,
// for scripts and administrators. It checks, downloads and verifies, installs
// and restarts into the new version (which is started with the same
// arguments, so it checks again and finds itself the newest). Every outcome is
// one line on standard output and, when a report file is given, appended to
// that file too.
class UnattendedUpdate final {
public:
    using Output = std::function<void(const QString &line)>;

    UnattendedUpdate(Updater &updater, QString runningVersion, Output output);

    // The process exit status: 0 when up to date or restarting into the new
    // version, 1 when any step failed (the running version stays in use).
    QCoro::Task<int> run();

private:
    Updater &m_updater;
    QString m_version;
    Output m_output;
};

} // namespace quolm::app
