#include "platform/windows/ShellUrlLauncher.h"

#include "common/Failure.h"

#include <QDir>
#include <QProcess>

#include <windows.h>

namespace quolm::platform {
namespace {

// rundll32 from the system directory, never one found next to the
// executable or on the search path.
QString rundll32Path() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return QStringLiteral("rundll32.exe");
    return QDir(QString::fromWCharArray(buffer, int(length))).filePath(QStringLiteral("rundll32.exe"));
}

} // namespace

void ShellUrlLauncher::open(const QString &url) {
    QProcess process;
    process.setProgram(rundll32Path());
    // QProcess quotes each argument by the MSVC command-line rules, so the
    // URL stays one argument. startDetached closes the process and thread
    // handles itself.
    process.setArguments({QStringLiteral("url.dll,FileProtocolHandler"), url});
    if (!process.startDetached())
        throw Failure(process.errorString());
}

} // namespace quolm::platform
