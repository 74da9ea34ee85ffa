/*
 * Keeps each draft as a small JSON file and reads it back. Both directions derive the path from
 * the account key and the storage key, so nothing but the root folder is remembered between calls.
 * Storing goes through serialize, reading through parse, and whatever parse refuses ends up as the
 * empty record. The work is blocking and runs on the caller's thread.
 */
#include "ui/composer/DraftFiles.h"

#include "common/SafeInteger.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace quolm::ui {
namespace {

// The hex form is 64 characters of 0-9 and a-f whatever the key's length or script, and keys that
// differ only in case still get different names on a file system that ignores case.
QString hashName(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Goes through UTF-16 because a narrow string would be read in the active code page on Windows and
// could name another file.
std::filesystem::path nativePath(const QString &path) {
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

DraftFiles::DraftFiles(QString folder)
    : m_folder(std::move(folder)) {}

QString DraftFiles::accountFolder(const QString &accountKey) const {
    return m_folder + QLatin1Char('/') + hashName(accountKey);
}

QString DraftFiles::filePath(const QString &accountKey, const QString &storageKey) const {
    return accountFolder(accountKey) + QLatin1Char('/') + hashName(storageKey) + QStringLiteral(".json");
}

std::optional<DraftRecord> DraftFiles::parse(const QByteArray &content, const QString &storageKey) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // An array is valid JSON too, so a parse without error does not yet mean there are fields to
    // look up.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue key = object.value(QLatin1String("key"));
    const QJsonValue text = object.value(QLatin1String("text"));
    const QJsonValue revision = object.value(QLatin1String("revision"));
    const std::optional<qint64> number = SafeInteger::from(revision);
    if (!key.isString() || key.toString() != storageKey || !text.isString() || !number)
        return std::nullopt;
    return DraftRecord{text.toString(), *number};
}

QByteArray DraftFiles::serialize(const QString &storageKey, const DraftRecord &record) {
    const QJsonObject object{
        {QStringLiteral("key"), storageKey},
        {QStringLiteral("text"), record.text},
        {QStringLiteral("revision"), record.revision},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

DraftRecord DraftFiles::read(const QString &accountKey, const QString &storageKey) const {
    QFile file(filePath(accountKey, storageKey));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.readAll(), storageKey).value_or(DraftRecord{});
}

bool DraftFiles::store(const QString &accountKey, const QString &storageKey,
                       const DraftRecord &record) const {
    const QString path = filePath(accountKey, storageKey);
    // Removing the file drops the revision with the text, so the next read from disk starts at 0
    // again.
    if (record.text.isEmpty()) {
        // A file that is not there (nor its folder) is as good as removed;
        // one that cannot be removed is a failure.
        std::error_code error;
        // With an error_code, remove does not throw, and a missing file leaves the code unset.
        std::filesystem::remove(nativePath(path), error);
        return !error || error == std::errc::not_a_directory;
    }
    if (!QDir().mkpath(accountFolder(accountKey)))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray content = serialize(storageKey, record);
    // A short write, or -1 on error, must not reach commit, which would put the truncated content
    // in place of the old draft.
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void DraftFiles::removeAccount(const QString &accountKey) const {
    QDir folder(accountFolder(accountKey));
    if (!folder.exists())
        return;
    // Hidden and system files are listed as well, since one file left behind would make the rmdir
    // below fail: it removes only an empty folder.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        folder.remove(name);
    folder.rmdir(folder.absolutePath());
}

} // namespace quolm::ui
