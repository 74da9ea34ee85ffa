#include "harness/DevServerProcess.h"

#include <QDeadlineTimer>
#include <QTcpServer>

namespace quolm::test {

QString DevServerProcess::start(const QString &binary, quint16 port, const QStringList &arguments,
                                const QProcessEnvironment &environment, const QString &logFile) {
    {
        // The client is built for this one port; another server there would
        // answer in the services' place.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, port))
            return QStringLiteral("port %1 on 127.0.0.1 is taken (%2); stop whatever uses it, e.g. a running "
                                  "`make run`")
                .arg(port)
                .arg(probe.errorString());
    }
    m_process.setProcessEnvironment(environment);
    if (!logFile.isEmpty())
        m_process.setStandardErrorFile(logFile);
    m_process.start(binary, QStringList{QStringLiteral("--port"), QString::number(port)} + arguments);
    if (!m_process.waitForStarted())
        return QStringLiteral("cannot start ") + binary + QStringLiteral(": ") + m_process.errorString();
    const QByteArray expected = "quolm-devserver listening on http://127.0.0.1:" + QByteArray::number(port);
    QByteArray out;
    const QDeadlineTimer deadline(60000);
    while (!out.contains('\n') && m_process.state() == QProcess::Running && !deadline.hasExpired()) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        out += m_process.readAllStandardOutput();
    }
    if (out.trimmed() != expected)
        return QStringLiteral("the services did not come up: ") + QString::fromLocal8Bit(out) +
               QString::fromLocal8Bit(m_process.readAllStandardError());
    return {};
}

void DevServerProcess::stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
}

} // namespace quolm::test
