#include "ui/support/AttachmentFileReader.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quolm::ui {
namespace {

using Outcome = AttachmentFileReader::Outcome;

// Opens the file for reading only if it is still a regular file once open:
// between the look at its path and the open, it may have been replaced by a
// FIFO, and opening one without O_NONBLOCK waits for a writer.
bool openRegular(const QString &path, QFile &file) {
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
#else
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
#endif
}

} // namespace

AttachmentFileReader::Result AttachmentFileReader::read(const QString &path, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {Outcome::Unreadable, {}};
    // Refused without reading what is plainly too large already.
    if (info.size() > limit)
        return {Outcome::TooLarge, {}};
    QFile file;
    if (!openRegular(path, file))
        return {Outcome::Unreadable, {}};
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return {Outcome::Unreadable, {}};
    if (bytes.size() > limit)
        return {Outcome::TooLarge, {}};
    return {Outcome::Read, std::move(bytes)};
}

} // namespace quolm::ui
