#pragma once

#include "ui/composer/DraftRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quolm::ui {

// The drafts on disk: one file per draft, in a folder per account. Folder and
// file are named by SHA-256 hashes of the account key and of the storage
// key, so no id from the server ever becomes part of a path, and one damaged
// file costs one draft. Each file holds its storage key beside the record:
// a file that names another key is not this draft's.
class DraftFiles final {
public:
    explicit DraftFiles(QString folder);

    const QString &folder() const { return m_folder; }
    QString accountFolder(const QString &accountKey) const;
    QString filePath(const QString &accountKey, const QString &storageKey) const;

    // The record the draft's file holds; the empty record when the file is
    // missing, unreadable or does not pass `parse`.
    DraftRecord read(const QString &accountKey, const QString &storageKey) const;
    // Replaces the file as a whole (written beside it, flushed, renamed over
    // it), so a crash leaves the old draft or the new one, never half of
    // one. An empty text removes the file. False when the disk refused.
    bool store(const QString &accountKey, const QString &storageKey, const DraftRecord &record) const;
    // Removes everything in the account's folder, and the folder. The
    // folder is listed in full before anything in it goes.
    void removeAccount(const QString &accountKey) const;

    // Only a JSON object whose "key" is storageKey, whose "text" is a string
    // and whose "revision" is a whole number from 0 to 2^53 - 1 is a draft.
    static std::optional<DraftRecord> parse(const QByteArray &content, const QString &storageKey);
    static QByteArray serialize(const QString &storageKey, const DraftRecord &record);

private:
    QString m_folder;
};

} // namespace quolm::ui
