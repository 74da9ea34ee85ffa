#include "native/updater/windows/PassiveInstaller.h"

#include "common/Failure.h"

#include <QDir>
#include <QProcess>

#include <windows.h>

namespace quolm::updater {
namespace {

// msiexec from the system directory, never one found next to the package or
// on the search path.
QString msiexecPath() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        throw Failure(QStringLiteral("UPDATE_INSTALL_FAILED"));
    return QDir(QString::fromWCharArray(buffer, int(length))).filePath(QStringLiteral("msiexec.exe"));
}

} // namespace

void PassiveInstaller::start(const QString &package) {
    QProcess process;
    process.setProgram(msiexecPath());
    // Each argument is quoted by the MSVC command-line rules: the package
    // path stays one argument whatever it contains.
    process.setArguments({QStringLiteral("/i"), QDir::toNativeSeparators(package), QStringLiteral("/passive"),
                          QStringLiteral("/norestart")});
    if (!process.startDetached())
        throw Failure(QStringLiteral("UPDATE_INSTALL_FAILED"));
}

} // namespace quolm::updater
