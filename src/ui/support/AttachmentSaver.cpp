#include "ui/support/AttachmentSaver.h"

#include "common/Failure.h"
#include "ui/support/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace quolm::ui {
namespace {

// Writes the bytes in full or not at all over the reserved (empty) file.
bool writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace

AttachmentSaver::AttachmentSaver()
    : AttachmentSaver(defaultFolder()) {}

AttachmentSaver::AttachmentSaver(QString folder)
    : m_folder(std::move(folder)) {}

QString AttachmentSaver::defaultFolder() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

QString AttachmentSaver::save(const QString &outsideName, const QByteArray &bytes) const {
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        throw Failure(saveFailed);
    const QDir dir(QFileInfo(m_folder).canonicalFilePath());
    if (dir.path().isEmpty())
        throw Failure(saveFailed);
    const QString safe = SafeFileName::from(outsideName, maxNameBytes);
    for (int n = 1; n <= maxAttempts; ++n) {
        const QString name = n == 1 ? safe : SafeFileName::numbered(safe, n, maxNameBytes);
        const QString path = dir.filePath(name);
        // The safe name holds no separator; this only guards that promise.
        if (QFileInfo(path).absolutePath() != dir.path())
            throw Failure(saveFailed);
        // Creating the file exclusively reserves the name: a file that
        // appears meanwhile is never replaced.
        QFile reservation(path);
        if (!reservation.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            throw Failure(saveFailed);
        }
        reservation.close();
        if (!writeWhole(path, bytes)) {
            QFile::remove(path);
            throw Failure(saveFailed);
        }
        return path;
    }
    throw Failure(saveFailed);
}

} // namespace quolm::ui
