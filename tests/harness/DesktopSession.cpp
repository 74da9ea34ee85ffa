#include "harness/DesktopSession.h"

#include "harness/X11WindowClose.h"
#include "harness/XdoTool.h"

#include <QDeadlineTimer>
#include <QTest>

namespace quolm::test {

QString DesktopSession::start(const QString &servicesBinary, quint16 port) {
    m_environment = m_keyring.environment();
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString keyring = m_keyring.start();
    if (!keyring.isEmpty())
        return keyring;
    return m_services.start(servicesBinary, port, {}, m_environment);
}

void DesktopSession::stop() {
    DevServerProcess::stopProcess(m_client);
    m_services.stop();
    m_keyring.stop();
}

QString DesktopSession::startClient(const QString &clientBinary) {
    m_client.setProcessEnvironment(m_environment);
    m_client.setProcessChannelMode(QProcess::ForwardedChannels);
    m_client.start(clientBinary, {});
    if (!m_client.waitForStarted())
        return m_client.errorString();
    m_window.clear();
    const QDeadlineTimer deadline(XdoTool::stepMs);
    while (!deadline.hasExpired() && m_client.state() == QProcess::Running) {
        const QStringList windows = XdoTool::windowsNamed(QStringLiteral("^Quolm Raruri$"));
        if (!windows.isEmpty()) {
            m_window = windows.first();
            return {};
        }
        QTest::qWait(100);
    }
    return QStringLiteral("the client's window \"Quolm Raruri\" never appeared");
}

QString DesktopSession::closeClient() {
    if (!requestX11WindowClose(m_window.toULong()))
        return QStringLiteral("cannot ask the window to close");
    if (!m_client.waitForFinished(XdoTool::stepMs))
        return QStringLiteral("the client did not quit when its window was closed");
    if (m_client.exitStatus() != QProcess::NormalExit || m_client.exitCode() != 0)
        return QStringLiteral("the client quit with status %1").arg(m_client.exitCode());
    return {};
}

} // namespace quolm::test
