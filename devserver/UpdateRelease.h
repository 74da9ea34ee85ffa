#pragma once

#include "UpdateVersion.h"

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
class UpdateRelease final {
public:
    enum class Mode {
        Good,               // the release with its own signature
        OtherKey,           // the same archive, signed with another key
        TruncatedSignature, // the signature cut in half
        UnreachableUrl,     // a download address nothing listens on
        NoPlatform,         // a record without the requested platform
        None,               // no update: 204
    };
    static std::optional<Mode> modeFromName(const QString &name);
    static QString modeName(Mode mode);

    // Reads the folder. On success the offer is replaced and the mode goes
    // back to Good; on failure nothing changes and error says what is wrong.
    bool load(const QString &folder, QString *error = nullptr);
    bool configured() const { return m_version.has_value(); }

    const UpdateVersion &version() const { return *m_version; }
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
    std::optional<UpdateVersion> m_version;
    QString m_platform;
    QString m_notes;
    QDateTime m_publishedAt;
    QString m_archiveName;
    QByteArray m_signature;
    QByteArray m_otherKeySignature;
    Mode m_mode = Mode::Good;
};

} // namespace quolm::devserver
