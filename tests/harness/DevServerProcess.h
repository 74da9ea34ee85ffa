#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quolm::test {

// The quolm-devserver executable running on a fixed loopback port, as the
// end-to-end tests and the benchmarks start it next to the real client (which
// is built for that port).
class DevServerProcess {
public:
    ~DevServerProcess() { stop(); }

    // Starts the binary on 127.0.0.1:port with the extra arguments and waits
    // for its "listening on" line. Answers what went wrong (a taken port, a
    // failed start, no line), or an empty string. Its standard error goes to
    // logFile when one is given, so that no full pipe can stall it.
    QString start(const QString &binary, quint16 port, const QStringList &arguments = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  const QString &logFile = {});
    void stop() { stopProcess(m_process); }

    QProcess &process() { return m_process; }

    // Ends a process politely, then firmly.
    static void stopProcess(QProcess &process);

private:
    QProcess m_process;
};

} // namespace quolm::test
