/*
 * Reads a release folder's manifest and signatures into memory and answers what the update service
 * then offers. load goes through the manifest, the archive and the signature files in turn,
 * working in locals and storing members only once everything has passed. setMode then picks how
 * that stored release is presented, and offeredVersion is the accessor here whose answer varies
 * with it. version and offeredVersion dereference m_version, so a load must have succeeded first;
 * configured tells whether one has.
 */
#include "UpdateRelease.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace quolm::devserver {

namespace {

// Both name lookups below walk this one table, so a new mode needs an entry here and a larger
// array size; a mode left out would get an empty name and could not be parsed.
constexpr std::array<std::pair<UpdateRelease::Mode, const char *>, 7> modeNames{{
    {UpdateRelease::Mode::Good, "good"},
    {UpdateRelease::Mode::OtherKey, "other-key"},
    {UpdateRelease::Mode::TruncatedSignature, "truncated-signature"},
    {UpdateRelease::Mode::UnreachableUrl, "unreachable-url"},
    {UpdateRelease::Mode::NoPlatform, "no-platform"},
    {UpdateRelease::Mode::Relabelled, "relabelled"},
    {UpdateRelease::Mode::None, "none"},
}};

// A signature file is a few hundred bytes; anything large is not one.
constexpr qint64 maxSignatureBytes = 64 * 1024;

bool fail(QString *error, const QString &message) {
    if (error)
        *error = message;
    return false;
}

// Returns the file's bytes, or nullopt with the reason in why, which must not be null, unlike the
// error pointer of fail.
std::optional<QByteArray> readSignature(const QString &path, QString *why) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // One byte past the limit is asked for so that an oversized file shows itself: 65536 bytes
    // pass, while a longer file yields 65537 and is refused. An empty file or a failed read gives
    // no bytes and is refused too.
    const QByteArray text = file.read(maxSignatureBytes + 1);
    if (text.isEmpty() || text.size() > maxSignatureBytes) {
        *why = QStringLiteral("%1 is not a signature file").arg(path);
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<UpdateRelease::Mode> UpdateRelease::modeFromName(const QString &name) {
    for (const auto &[mode, text] : modeNames) {
        if (name == QLatin1String(text))
            return mode;
    }
    return std::nullopt;
}

QString UpdateRelease::modeName(Mode mode) {
    for (const auto &[candidate, text] : modeNames) {
        if (candidate == mode)
            return QString::fromLatin1(text);
    }
    return {};
}

bool UpdateRelease::load(const QString &folder, QString *error) {
    const QString manifestPath = QDir(folder).filePath(QStringLiteral("release.json"));
    QFile manifestFile(manifestPath);
    if (!manifestFile.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("cannot read %1: %2").arg(manifestPath, manifestFile.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(manifestFile.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(error, QStringLiteral("%1 must hold a JSON object").arg(manifestPath));
    const QJsonObject manifest = document.object();

    const std::optional<updater::SemanticVersion> version =
        updater::SemanticVersion::tryParse(manifest.value(QLatin1String("version")).toString());
    if (!version)
        return fail(error, QStringLiteral("%1: \"version\" must be a version such as 0.4.4 or 1.0.0-rc.1")
                               .arg(manifestPath));
    const QString platform = manifest.value(QLatin1String("platform")).toString();
    static const QRegularExpression platformPattern(QStringLiteral("^[a-z0-9_]+-[a-z0-9_]+$"));
    if (!platformPattern.match(platform).hasMatch())
        return fail(error,
                    QStringLiteral("%1: \"platform\" must look like \"linux-x86_64\"").arg(manifestPath));
    // A bare file name in this folder: the manifest never points elsewhere.
    const QString archiveName = manifest.value(QLatin1String("archive")).toString();
    if (archiveName.isEmpty() || archiveName.contains(QLatin1Char('/')) ||
        archiveName.contains(QLatin1Char('\\')) || archiveName.startsWith(QLatin1Char('.')))
        return fail(
            error,
            QStringLiteral("%1: \"archive\" must be a file name in the same folder").arg(manifestPath));
    const QFileInfo archive(QDir(folder).filePath(archiveName));
    if (!archive.isFile() || !archive.isReadable())
        return fail(error,
                    QStringLiteral("%1: the archive %2 is missing").arg(manifestPath, archive.filePath()));

    // The archive's modification time stands in when the manifest has no pub_date. A pub_date that
    // is present must parse: null or a number reads as empty text and fails the load instead of
    // falling back.
    QDateTime publishedAt = archive.lastModified().toUTC();
    if (manifest.contains(QLatin1String("pub_date"))) {
        publishedAt =
            QDateTime::fromString(manifest.value(QLatin1String("pub_date")).toString(), Qt::ISODate);
        if (!publishedAt.isValid())
            return fail(
                error,
                QStringLiteral("%1: \"pub_date\" must be an RFC 3339 date and time").arg(manifestPath));
        publishedAt = publishedAt.toUTC();
    }

    QString why;
    const std::optional<QByteArray> signature =
        readSignature(archive.filePath() + QStringLiteral(".minisig"), &why);
    if (!signature)
        return fail(error, why);
    const QString otherKeyPath =
        QDir(folder).filePath(QStringLiteral("other-key/%1.minisig").arg(archiveName));
    QByteArray otherKeySignature;
    // The second signature is optional, so its absence leaves the array empty and setMode later
    // refuses OtherKey. A file that exists but cannot be read as a signature fails the whole load.
    if (QFileInfo::exists(otherKeyPath)) {
        const std::optional<QByteArray> other = readSignature(otherKeyPath, &why);
        if (!other)
            return fail(error, why);
        otherKeySignature = *other;
    }

    // No check follows from here on, so an earlier release stays whole until this point. The
    // absolute path keeps archivePath right if the working directory changes later.
    m_folder = QFileInfo(folder).absoluteFilePath();
    m_version = version;
    m_platform = platform;
    // Missing or non-string notes fall back to this text; an empty string is kept.
    m_notes = manifest.value(QLatin1String("notes"))
                  .toString(QStringLiteral("Quolm Raruri %1").arg(version->toString()));
    m_publishedAt = publishedAt;
    m_archiveName = archiveName;
    m_signature = *signature;
    m_otherKeySignature = otherKeySignature;
    m_mode = Mode::Good;
    return true;
}

// Only the three numbers are carried over in Relabelled mode, so prerelease and build parts are
// dropped: 1.0.0-rc.1 is offered as 1.0.1.
updater::SemanticVersion UpdateRelease::offeredVersion() const {
    if (m_mode != Mode::Relabelled)
        return *m_version;
    // The archive stays what it was signed as; only the label moves on.
    return updater::SemanticVersion::parse(QStringLiteral("%1.%2.%3")
                                               .arg(m_version->major())
                                               .arg(m_version->minor())
                                               .arg(m_version->patch() + 1));
}

QString UpdateRelease::archivePath() const {
    return QDir(m_folder).filePath(m_archiveName);
}

bool UpdateRelease::setMode(Mode mode) {
    if (mode == Mode::OtherKey && m_otherKeySignature.isEmpty())
        return false;
    m_mode = mode;
    return true;
}

} // namespace quolm::devserver
