// The startup floor: the cheapest Qt 6 Widgets program that puts a window of
// the client's size on screen. bench-startup runs it next to quolm-raruri so
// the client's cold start and peak memory are read as a ratio over what Qt
// itself costs on this machine, which keeps the numbers comparable across
// hosts and display servers.
//
// It honours the same --exit-after-first-paint contract as the client: on
// the window's first paint it prints "first-paint-ns <N>" (CLOCK_MONOTONIC in
// nanoseconds) on stdout and exits with status 0.
//
// With --stay-after-first-paint it prints the same line and keeps running, so
// bench-signedin can read its idle memory and CPU time. Closing the window
// then only hides it, as the client's window goes to the tray, and the
// process runs on until it is terminated.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

// Watches the window from outside instead of subclassing it, so the floor
// stays a plain QWidget with no code of ours on its paint path.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(bool exitAfter)
        : m_exitAfter(exitAfter) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_reported) {
            m_reported = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const long long ns = static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
            std::printf("first-paint-ns %lld\n", ns);
            std::fflush(stdout);
            // Leave through the event loop, as the client does, rather than
            // calling exit() from inside a paint event.
            if (m_exitAfter)
                QCoreApplication::exit(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_exitAfter;
    bool m_reported = false;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 800);

    const QStringList arguments = QCoreApplication::arguments();
    const bool exitAfter = arguments.contains(QStringLiteral("--exit-after-first-paint"));
    const bool stayAfter = arguments.contains(QStringLiteral("--stay-after-first-paint"));
    FirstPaintProbe probe(exitAfter);
    if (exitAfter || stayAfter)
        window.installEventFilter(&probe);
    if (stayAfter)
        QApplication::setQuitOnLastWindowClosed(false);

    window.show();
    return app.exec();
}
