#pragma once

#include <QObject>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <signal.h>
#endif

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

namespace quolm::devserver {

// Turns termination signals (SIGTERM, SIGINT; Ctrl+C and Ctrl+Break on a
// Windows console) into a Qt signal delivered on the event loop, so the
// process can leave exec() normally and exit 0 instead of being killed
// mid-request. Only one watcher may be active per process.
class SignalWatcher final : public QObject {
    Q_OBJECT
public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // Starts catching the given signal numbers. False, with error (when
    // given) saying why, if they cannot be caught.
    bool watch(std::initializer_list<int> signalNumbers, QString *error = nullptr);

Q_SIGNALS:
    void received(int signalNumber);

private:
    void drain();

#ifdef Q_OS_UNIX
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::pair<int, struct sigaction>> m_previous;
#endif
    bool m_active = false;
};

} // namespace quolm::devserver
