#include "SignalWatcher.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quolm::devserver {

namespace {

// Claimed by the one active watcher; a second one would steal the handlers.
std::atomic<bool> watcherActive{false};

#ifdef Q_OS_UNIX
// The handler may only do async-signal-safe work, so it writes the signal
// number into a socket pair and the event loop picks it up from there.
volatile sig_atomic_t signalWriteFd = -1;

void onSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd, &byte, 1);
    errno = savedErrno;
}
#endif

#ifdef Q_OS_WIN
// The console runs this handler on a thread of its own; a queued call hands
// the event over to the watcher's thread.
std::atomic<SignalWatcher *> windowsWatcher{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    int signalNumber = 0;
    switch (event) {
    case CTRL_C_EVENT:
        signalNumber = SIGINT;
        break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        signalNumber = SIGTERM;
        break;
    default:
        return FALSE;
    }
    SignalWatcher *watcher = windowsWatcher.load();
    if (!watcher)
        return FALSE;
    // With the watcher as context, Qt drops the call if it is gone by then.
    QMetaObject::invokeMethod(
        watcher, [watcher, signalNumber] { Q_EMIT watcher->received(signalNumber); }, Qt::QueuedConnection);
    return TRUE;
}
#endif

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent) {}

SignalWatcher::~SignalWatcher() {
    if (!m_active)
        return;
#ifdef Q_OS_UNIX
    // Newest first, so a signal watched twice ends up with its original action.
    for (auto it = m_previous.rbegin(); it != m_previous.rend(); ++it)
        ::sigaction(it->first, &it->second, nullptr);
    signalWriteFd = -1;
    ::close(m_readFd);
    ::close(m_writeFd);
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    windowsWatcher = nullptr;
#endif
    watcherActive = false;
}

bool SignalWatcher::watch(std::initializer_list<int> signalNumbers, QString *error) {
    const auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };

    if (!m_active) {
        if (watcherActive.exchange(true))
            return fail(QStringLiteral("another SignalWatcher is already active"));
#ifdef Q_OS_UNIX
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
            watcherActive = false;
            return fail(QStringLiteral("cannot create the signal socket pair: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        m_readFd = fds[0];
        m_writeFd = fds[1];
        // Neither end may block: the handler must never stall the thread it
        // interrupted, and drain() reads until the pair is empty. Neither may
        // leak into child processes either.
        for (const int fd : fds) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        signalWriteFd = m_writeFd;
        m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatcher::drain);
#endif
#ifdef Q_OS_WIN
        windowsWatcher = this;
        if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
            windowsWatcher = nullptr;
            watcherActive = false;
            return fail(QStringLiteral("cannot install the console control handler"));
        }
#endif
        m_active = true;
    }

#ifdef Q_OS_UNIX
    for (const int signalNumber : signalNumbers) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction previous = {};
        if (::sigaction(signalNumber, &action, &previous) != 0) {
            return fail(QStringLiteral("cannot catch signal %1: %2")
                            .arg(signalNumber)
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        m_previous.emplace_back(signalNumber, previous);
    }
#else
    // The console handler already covers Ctrl+C, Ctrl+Break and closing.
    Q_UNUSED(signalNumbers);
#endif
    return true;
}

void SignalWatcher::drain() {
#ifdef Q_OS_UNIX
    unsigned char byte = 0;
    while (::read(m_readFd, &byte, 1) == 1)
        Q_EMIT received(byte);
#endif
}

} // namespace quolm::devserver
