#pragma once

#include <QByteArray>
#include <QString>

namespace quolm::ui {

// Reads a file the customer chose for upload, as it is now: the choice may
// be minutes old, and the file may have grown, vanished or been swapped for
// something else since.
class AttachmentFileReader final {
public:
    enum class Outcome { Read, TooLarge, Unreadable };

    struct Result {
        Outcome outcome = Outcome::Unreadable;
        // Only with Outcome::Read.
        QByteArray bytes;
    };

    // Only a regular file is opened: a FIFO or a device would block the
    // interface on open or read for ever. At most `limit` + 1 bytes are read,
    // and the size is judged on what was read, never on what the file claimed
    // when it was chosen.
    static Result read(const QString &path, qint64 limit);
};

} // namespace quolm::ui
