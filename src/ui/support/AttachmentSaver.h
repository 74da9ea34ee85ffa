#pragma once

#include <QByteArray>
#include <QString>

namespace quolm::ui {

// Saves an attachment's bytes into one folder under a safe form of its
// outside name, never over an existing file: a taken name becomes
// "name (2).pdf", "name (3).pdf", and so on.
class AttachmentSaver final {
public:
    static inline const QString saveFailed = QStringLiteral("ATTACHMENT_SAVE_FAILED");
    // The longest name it writes: QSaveFile writes beside the file under
    // its name and ".XXXXXX", which must fit in the file system's 255 bytes.
    static constexpr qsizetype maxNameBytes = 248;
    // How many numbered names are tried before the folder counts as full.
    static constexpr int maxAttempts = 1000;

    // The user's download folder (the home folder when there is none).
    AttachmentSaver();
    explicit AttachmentSaver(QString folder);

    const QString &folder() const { return m_folder; }

    // Answers the path written. Fails with "ATTACHMENT_SAVE_FAILED" when the
    // folder cannot be made or written or every numbered name is taken;
    // nothing is left behind then.
    QString save(const QString &outsideName, const QByteArray &bytes) const;

    static QString defaultFolder();

private:
    QString m_folder;
};

} // namespace quolm::ui
