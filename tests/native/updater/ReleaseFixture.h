#pragma once

#include "native/updater/DesktopUpdater.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSignature.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace quolm::devserver {
class DevServer;
}

namespace quolm::test {

// A release of the client as the update tests need it, in a work folder: the
// running 0.4.3 client installed as a bundle (<root>/0.4.3/bin/quolm-raruri,
// current on it), a small 0.4.4 bundle archive whose client records that it
// was started, signatures made with any key, and release folders offered
// through a stand-in server.
class ReleaseFixture {
public:
    static const QString archiveName;

    // Answers what went wrong, or an empty string.
    QString create(const QString &workFolder);

    const QByteArray &archive() const { return m_archive; }
    const QString &root() const { return m_root; }
    QString runningExecutable() const { return m_root + QStringLiteral("/0.4.3/bin/quolm-raruri"); }
    // What current leads to, as an absolute path.
    QString current() const;
    // The file the 0.4.4 client writes when started: "started <arguments>".
    QString startedMarker() const { return m_root + QStringLiteral("/0.4.4/started"); }

    // The development key of the stand-in update service.
    static updater::MinisignSecretKey developmentKey();
    // The trusted comment the signing tool writes for this archive as version.
    static QString releaseComment(const QString &version = QStringLiteral("0.4.4"));
    // Signs archive with the comment given, by default the one of release 0.4.4.
    updater::MinisignSignature
    sign(const QByteArray &archive, const updater::MinisignSecretKey &key,
         updater::MinisignSignature::Algorithm algorithm = updater::MinisignSignature::Algorithm::Prehashed,
         const QString &trustedComment = releaseComment()) const;
    // The updater of the running client, checking the stand-in service at
    // `services` with this build's key; downloads go to `downloads`.
    updater::DesktopUpdaterSetup updaterSetup(const QUrl &services, const QString &downloads) const;
    // Offers archive as release `version` for linux-x86_64 with the signature
    // text; answers what went wrong, or an empty string.
    QString offer(devserver::DevServer &server, const QByteArray &archive, const QByteArray &signature,
                  const QString &version = QStringLiteral("0.4.4")) const;

private:
    QString m_work;
    QString m_root;
    QByteArray m_archive;
};

} // namespace quolm::test
