#pragma once

#include <QString>

namespace quolm::updater {

// What a release signature vouches for besides the bytes: the trusted comment
// names the release's version and its file,
//   "timestamp:1797270000 version:0.4.4 file:quolm-raruri-0.4.4-linux-x86_64.tar.gz"
// (space- or tab-separated name:value tokens; others are ignored). The global
// signature covers the trusted comment, so once the signature verified the
// comment is authentic: an archive signed for one release cannot be offered
// under the version or file name of another.
class ReleaseComment {
public:
    // The comment the signing tool writes. Throws "UPDATE_RELEASE_INVALID"
    // for an empty version or file name, or one holding white space.
    static QString compose(const QString &version, const QString &fileName, qint64 timestamp);

    // Reads a verified trusted comment. Throws "UPDATE_RELEASE_MISMATCH"
    // unless it names exactly one version and exactly one file.
    static ReleaseComment parse(const QString &trustedComment);

    // Throws "UPDATE_RELEASE_MISMATCH" unless the verified trusted comment
    // names exactly this version and this file name.
    static void requireRelease(const QString &trustedComment, const QString &version,
                               const QString &fileName);

    const QString &version() const { return m_version; }
    const QString &fileName() const { return m_fileName; }

private:
    QString m_version;
    QString m_fileName;
};

} // namespace quolm::updater
