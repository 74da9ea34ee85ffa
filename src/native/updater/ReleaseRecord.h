#pragma once

#include "native/updater/SemanticVersion.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quolm::updater {

// The update service's answer when an update exists:
//   { "version": "0.5.0", "notes": "...", "pub_date": "2026-01-02T03:04:05Z",
//     "url": "https://...", "signature": "untrusted comment: ...\n..." }
// or the same with "url" and "signature" inside
//   "platforms": { "linux-x86_64": { "url": ..., "signature": ... }, ... }.
// "signature" carries the content of the detached minisign signature file
// (its four lines, or their Base64), not a link to it: one answer holds
// everything needed to check the download.
class ReleaseRecord {
public:
    // Reads the answer for this client's platform ("linux", "x86_64").
    // Throws "UPDATE_RECORD_INVALID" for a body that is not such an object
    // (bad JSON; version missing, not text or not a semantic version; notes
    // or pub_date not text; url or signature missing, empty or not text; url
    // not an absolute URL), and "UPDATE_PLATFORM_MISSING" when "platforms"
    // has no object for "<target>-<arch>".
    static ReleaseRecord parse(const QByteArray &body, const QString &target, const QString &arch);

    const SemanticVersion &version() const { return m_version; }
    const QString &notes() const { return m_notes; }
    const QString &pubDate() const { return m_pubDate; }
    const QUrl &url() const { return m_url; }
    const QString &signature() const { return m_signature; }

private:
    SemanticVersion m_version;
    QString m_notes;
    QString m_pubDate;
    QUrl m_url;
    QString m_signature;
};

} // namespace quolm::updater
