#pragma once

#include "native/updater/SemanticVersion.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quolm::devserver {

// The release the stand-in update service offers, read from a release folder:
//
//   release.json                 {"version", "platform", "archive", "notes"?, "pub_date"?}
//   <archive>                    the bundle archive
//   <archive>.minisig            its signature with the development key
//   other-key/<archive>.minisig  optional: the same archive signed with another key
//
// and the mode /dev/updates/mode picks: the honest offer, or one of the ways
// an update can be wrong that the client must refuse.
//
// Versions follow the updater's grammar (SemanticVersion): 0.4.4,
// 1.0.0-rc.1, 0.4.4+build.7.
class UpdateRelease final {
public:
    enum class Mode {
        Good,               // the release with its own signature
        OtherKey,           // the same archive, signed with another key
        TruncatedSignature, // the signature cut in half
        UnreachableUrl,     // a download address nothing listens on
        NoPlatform,         // a record without the requested platform
        Relabelled,         // the archive and its signature offered as the next patch version
        None,               // no update: 204
    };
    static std::optional<Mode> modeFromName(const QString &name);
    static QString modeName(Mode mode);

    // Reads the folder. On success the offer is replaced and the mode goes
    // back to Good; on failure nothing changes and error says what is wrong.
    bool load(const QString &folder, QString *error = nullptr);
    bool configured() const { return m_version.has_value(); }

    // The version the archive was released and signed as.
    const updater::SemanticVersion &version() const { return *m_version; }
    // The version the offer carries: the release's own, or in Relabelled
    // mode the next patch version (0.4.4 offered as 0.4.5).
    updater::SemanticVersion offeredVersion() const;
    const QString &platform() const { return m_platform; }
    const QString &notes() const { return m_notes; }
    const QDateTime &publishedAt() const { return m_publishedAt; }
    const QString &archiveName() const { return m_archiveName; }
    QString archivePath() const;
    const QByteArray &signature() const { return m_signature; }
    // Empty when the folder has no other-key signature.
    const QByteArray &otherKeySignature() const { return m_otherKeySignature; }

    Mode mode() const { return m_mode; }
    // False (and nothing changes) for OtherKey without an other-key signature.
    bool setMode(Mode mode);

private:
    QString m_folder;
    std::optional<updater::SemanticVersion> m_version;
    QString m_platform;
    QString m_notes;
    QDateTime m_publishedAt;
    QString m_archiveName;
    QByteArray m_signature;
    QByteArray m_otherKeySignature;
    Mode m_mode = Mode::Good;
};

} // namespace quolm::devserver
