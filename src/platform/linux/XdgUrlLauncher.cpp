#include "platform/linux/XdgUrlLauncher.h"

#include "common/Failure.h"

#include <QProcess>

namespace quolm::platform {

XdgUrlLauncher::XdgUrlLauncher(QString program)
    : m_program(std::move(program)) {}

void XdgUrlLauncher::open(const QString &url) {
    QProcess process;
    process.setProgram(m_program);
    process.setArguments({url});
    // Detached: the opener may live as long as the browser it starts, and
    // nothing here waits for it.
    if (!process.startDetached())
        throw Failure(process.errorString());
}

} // namespace quolm::platform
