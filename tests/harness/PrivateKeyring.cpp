#include "harness/PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTest>

namespace quolm::test {
namespace {
const QString secretService = QStringLiteral("org.freedesktop.secrets");
} // namespace

PrivateKeyring::PrivateKeyring() {
    const QDir home(m_home.path());
    home.mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home.path());
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
}

PrivateKeyring::~PrivateKeyring() {
    stop();
}

QString PrivateKeyring::start() {
    if (!m_home.isValid())
        return QStringLiteral("cannot make a temporary home for the keyring");
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!QDBusConnection::sessionBus().isConnected() || !bus)
        return QStringLiteral("no session bus: run this test under dbus-run-session (CTest does)");
    if (bus->isServiceRegistered(secretService))
        return QStringLiteral("a Secret Service already runs on this bus; the test needs a private one");

    m_daemon.setProcessEnvironment(m_environment);
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // --unlock creates the login keyring with the password read from stdin
    // and leaves it unlocked, so no prompt is ever needed.
    m_daemon.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted())
        return QStringLiteral("cannot start gnome-keyring-daemon (package gnome-keyring): ") +
               m_daemon.errorString();
    m_daemon.write("testpassword");
    m_daemon.closeWriteChannel();

    const bool ready = QTest::qWaitFor(
        [&] { return bus->isServiceRegistered(secretService) || m_daemon.state() == QProcess::NotRunning; },
        20000);
    if (!ready || !bus->isServiceRegistered(secretService))
        return QStringLiteral("gnome-keyring-daemon did not offer the Secret Service: ") +
               QString::fromLocal8Bit(m_daemon.readAll());
    return {};
}

void PrivateKeyring::stop() {
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000))
        m_daemon.kill();
    m_daemon.waitForFinished();
}

} // namespace quolm::test
