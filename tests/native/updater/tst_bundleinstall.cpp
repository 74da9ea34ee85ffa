#include "common/Failure.h"
#include "harness/AwaitTask.h"
#include "native/updater/BundleInstaller.h"
#include "native/updater/BundleLayout.h"
#include "native/updater/SemanticVersion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quolm;
using namespace quolm::updater;

namespace {

const QFile::Permissions executableMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther;

bool writeFile(const QString &path, const QByteArray &content, bool executable = false) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || QFile::setPermissions(path, executableMode);
}

bool makeLink(const QString &target, const QString &link) {
    QDir().mkpath(QFileInfo(link).path());
    return QFile::link(target, link);
}

// The raw text of a link (QFileInfo answers it made absolute).
QString rawLink(const QString &link) {
    QByteArray buffer(4096, '\0');
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), buffer.data(), buffer.size());
    return size < 0 ? QString() : QString::fromLocal8Bit(buffer.left(size));
}

// Every path under folder (links not followed), for "nothing changed".
QStringList snapshot(const QString &folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.append(QDir(folder).relativeFilePath(info.filePath()) +
                       (info.isSymLink() ? QStringLiteral(" -> ") + rawLink(info.filePath()) : QString()));
    }
    entries.sort();
    return entries;
}

QString tar() {
    return QStringLiteral("tar");
}

} // namespace

class BundleInstallTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_root;    // the bundle root
    QString m_content; // what the archives are made of
    QString m_running; // the running executable

    QString root(const QString &relative = {}) const {
        return relative.isEmpty() ? m_root : QDir(m_root).filePath(relative);
    }
    QString content(const QString &relative) const { return QDir(m_content).filePath(relative); }

    // A tar.gz of the content folder holding the given members (relative to
    // it; "-P" keeps names such as "../evil" and "/abs" as they are).
    QString pack(const QStringList &members, bool keepNames = false) {
        const QString archive =
            QDir(m_tmp->path()).filePath(QStringLiteral("update-%1.tar.gz").arg(++m_archives));
        QStringList arguments{QStringLiteral("-czf"), archive, QStringLiteral("-C"), m_content};
        if (keepNames)
            arguments.prepend(QStringLiteral("-P"));
        arguments += members;
        QProcess process;
        process.start(tar(), arguments);
        if (!process.waitForFinished() || process.exitCode() != 0)
            qWarning() << "tar failed" << process.readAllStandardError();
        return archive;
    }
    int m_archives = 0;

    void goodContent() {
        QVERIFY(writeFile(content(QStringLiteral("bin/quolm-raruri")), "#!/bin/sh\necho 0.4.4\n", true));
        QVERIFY(writeFile(content(QStringLiteral("share/quolm/notes.txt")), "new"));
        QVERIFY(makeLink(QStringLiteral("../share/quolm/notes.txt"), content(QStringLiteral("bin/notes"))));
    }

    QString installFailure(const QString &archive, const QString &version, const QString &executable,
                           BundleInstaller::Sync sync = {}) {
        BundleInstaller installer(BundleLayout::locate(executable));
        if (sync)
            installer.setSync(std::move(sync));
        try {
            test::awaitTask(installer.install(archive, version));
        } catch (const Failure &failure) {
            return failure.code();
        }
        return {};
    }

    QStringList leftovers() const {
        return QDir(m_root).entryList({QStringLiteral(".staging-*"), QStringLiteral(".current-*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // What the working folder held before the tests: they write nowhere but
    // in their temporary folders.
    QStringList m_workingFolder;

private Q_SLOTS:
    void initTestCase() { m_workingFolder = snapshot(QDir::currentPath()); }
    void cleanupTestCase() { QCOMPARE(snapshot(QDir::currentPath()), m_workingFolder); }

    void init() {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        const QString base = QFileInfo(m_tmp->path()).canonicalFilePath();
        m_root = QDir(base).filePath(QStringLiteral("bundle"));
        m_content = QDir(base).filePath(QStringLiteral("pack/content"));
        QVERIFY(QDir().mkpath(m_content));
        m_running = root(QStringLiteral("0.4.3/bin/quolm-raruri"));
        QVERIFY(writeFile(m_running, "#!/bin/sh\necho 0.4.3\n", true));
        QVERIFY(makeLink(QStringLiteral("0.4.3"), root(QStringLiteral("current"))));
    }

    void locatesTheRunningBundle_data() {
        QTest::addColumn<QString>("via");
        QTest::newRow("version folder") << QString();
        QTest::newRow("launcher link") << QStringLiteral("launcher");
        QTest::newRow("current link") << QStringLiteral("current");
    }
    void locatesTheRunningBundle() {
        QFETCH(QString, via);
        QString executable = m_running;
        if (via == QLatin1String("launcher")) {
            executable = QDir(m_tmp->path()).filePath(QStringLiteral("home/.local/bin/quolm-raruri"));
            QVERIFY(makeLink(root(QStringLiteral("current/bin/quolm-raruri")), executable));
        } else if (via == QLatin1String("current")) {
            executable = root(QStringLiteral("current/bin/quolm-raruri"));
        }
        const BundleLocation location = BundleLayout::locate(executable);
        QVERIFY2(location.isBundle(), qPrintable(location.reason));
        QCOMPARE(location.root, m_root);
        QCOMPARE(location.version, QStringLiteral("0.4.3"));
        QCOMPARE(QFileInfo(BundleLayout::currentExecutable(location)).canonicalFilePath(), m_running);
    }

    void goodArchiveInstallsAndSwitchesCurrent_data() {
        QTest::addColumn<bool>("dotPrefix");
        QTest::newRow("members as ./bin/...") << true;
        QTest::newRow("members as bin/...") << false;
    }
    void goodArchiveInstallsAndSwitchesCurrent() {
        QFETCH(bool, dotPrefix);
        goodContent();
        const QString archive = pack(dotPrefix ? QStringList{QStringLiteral(".")}
                                               : QStringList{QStringLiteral("bin"), QStringLiteral("share")});
        BundleInstaller installer(BundleLayout::locate(m_running));
        const QString installed = test::awaitTask(installer.install(archive, QStringLiteral("0.4.4")));

        QCOMPARE(installed, root(QStringLiteral("0.4.4")));
        // A relative link, so the bundle can move as a whole.
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.4"));
        const QFileInfo executable(root(QStringLiteral("current/bin/quolm-raruri")));
        QVERIFY(executable.isExecutable());
        QCOMPARE(QFileInfo(root(QStringLiteral("0.4.4/bin/notes"))).canonicalFilePath(),
                 root(QStringLiteral("0.4.4/share/quolm/notes.txt")));
        // The running version stays: the process still uses it.
        QVERIFY(QFileInfo(m_running).isExecutable());
        QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(u',')));
        // The installed tree is usable by the next start as a bundle of its own.
        const BundleLocation next = BundleLayout::locate(executable.filePath());
        QVERIFY2(next.isBundle(), qPrintable(next.reason));
        QCOMPARE(next.version, QStringLiteral("0.4.4"));
    }

    void versionsOlderThanTheRunningOneArePruned() {
        QVERIFY(writeFile(root(QStringLiteral("0.4.1/bin/quolm-raruri")), "old", true));
        QVERIFY(writeFile(root(QStringLiteral("0.4.2/bin/quolm-raruri")), "old", true));
        // Older by precedence, though its numbers are the running ones.
        QVERIFY(writeFile(root(QStringLiteral("0.4.3-rc.1/bin/quolm-raruri")), "old", true));
        QVERIFY(writeFile(root(QStringLiteral("data/keep.txt")), "not a version"));
        QVERIFY(writeFile(root(QStringLiteral("0.5.0/bin/quolm-raruri")), "newer, left alone", true));
        goodContent();
        QCOMPARE(installFailure(pack({QStringLiteral(".")}), QStringLiteral("0.4.4"), m_running), QString());
        const QStringList left = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QCOMPARE(left, (QStringList{QStringLiteral("0.4.3"), QStringLiteral("0.4.4"), QStringLiteral("0.5.0"),
                                    QStringLiteral("current"), QStringLiteral("data")}));
    }

    void leftOverFolderOfTheSameVersionIsReplaced() {
        QVERIFY(writeFile(root(QStringLiteral("0.4.4/stale.txt")), "from an earlier attempt"));
        goodContent();
        QCOMPARE(installFailure(pack({QStringLiteral(".")}), QStringLiteral("0.4.4"), m_running), QString());
        QVERIFY(!QFileInfo::exists(root(QStringLiteral("0.4.4/stale.txt"))));
        QVERIFY(QFileInfo(root(QStringLiteral("0.4.4/bin/quolm-raruri"))).isExecutable());
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.4"));
        QVERIFY(leftovers().isEmpty());
    }

    void versionNameTakenByALinkIsNotReplaced() {
        // Replacing would remove what the link leads to.
        const QString elsewhere = QDir(QFileInfo(m_root).path()).filePath(QStringLiteral("precious"));
        QVERIFY(writeFile(QDir(elsewhere).filePath(QStringLiteral("keep.txt")), "keep"));
        QVERIFY(makeLink(elsewhere, root(QStringLiteral("0.4.4"))));
        goodContent();
        QCOMPARE(installFailure(pack({QStringLiteral(".")}), QStringLiteral("0.4.4"), m_running),
                 QStringLiteral("UPDATE_INSTALL_FAILED"));
        QVERIFY(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("keep.txt"))));
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.3"));
        QVERIFY(leftovers().isEmpty());
    }

    void clientOutsideABundleIsUnsupported_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("setup");
        QTest::newRow("build tree") << QStringLiteral("build/debug/src/app/quolm-raruri") << QString();
        QTest::newRow("distribution package") << QStringLiteral("usr/bin/quolm-raruri") << QString();
        // Beside real versions, under the real current link, but in no version folder.
        QTest::newRow("folder above bin no version")
            << QStringLiteral("bundle/custom/bin/quolm-raruri") << QString();
        QTest::newRow("missing executable")
            << QStringLiteral("bundle/0.4.3/bin/other") << QStringLiteral("none");
        QTest::newRow("no current link")
            << QStringLiteral("bundle/0.4.3/bin/quolm-raruri") << QStringLiteral("current-folder");
        QTest::newRow("current leads outside")
            << QStringLiteral("bundle/0.4.3/bin/quolm-raruri") << QStringLiteral("current-outside");
    }
    void clientOutsideABundleIsUnsupported() {
        QFETCH(QString, executable);
        QFETCH(QString, setup);
        const QString base = QFileInfo(m_root).path();
        const QString path = QDir(base).filePath(executable);
        if (setup.isEmpty())
            QVERIFY(writeFile(path, "#!/bin/sh\n", true));
        if (setup == QLatin1String("current-folder")) {
            QVERIFY(QFile::remove(root(QStringLiteral("current"))));
            QVERIFY(QDir().mkpath(root(QStringLiteral("current"))));
        } else if (setup == QLatin1String("current-outside")) {
            QVERIFY(QFile::remove(root(QStringLiteral("current"))));
            QVERIFY(writeFile(QDir(base).filePath(QStringLiteral("elsewhere/0.4.3/x")), "x"));
            QVERIFY(makeLink(QDir(base).filePath(QStringLiteral("elsewhere/0.4.3")),
                             root(QStringLiteral("current"))));
        }
        const BundleLocation location = BundleLayout::locate(path);
        QVERIFY(!location.isBundle());
        QVERIFY(!location.reason.isEmpty());

        goodContent();
        const QString archive = pack({QStringLiteral(".")});
        const QStringList before = snapshot(m_root);
        QCOMPARE(installFailure(archive, QStringLiteral("0.4.4"), path),
                 QStringLiteral("UPDATE_INSTALL_UNSUPPORTED"));
        QCOMPARE(snapshot(m_root), before);
    }

    void unsafeOrIncompleteArchivesAreRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("member climbing out") << QStringLiteral("dotdot");
        QTest::newRow("absolute member") << QStringLiteral("absolute");
        QTest::newRow("link leading outside") << QStringLiteral("relative-link");
        QTest::newRow("absolute link") << QStringLiteral("absolute-link");
        QTest::newRow("link through a link to the folder") << QStringLiteral("link-chain");
        QTest::newRow("no executable") << QStringLiteral("missing");
        QTest::newRow("executable not executable") << QStringLiteral("not-executable");
        QTest::newRow("not an archive") << QStringLiteral("garbage");
    }
    void unsafeOrIncompleteArchivesAreRefused() {
        QFETCH(QString, kind);
        goodContent();
        const QString outside = QDir(QFileInfo(m_content).path()).filePath(QStringLiteral("evil"));
        QVERIFY(writeFile(outside, "evil"));
        QString archive;
        if (kind == QLatin1String("dotdot")) {
            archive = pack({QStringLiteral("bin"), QStringLiteral("share"), QStringLiteral("../evil")}, true);
        } else if (kind == QLatin1String("absolute")) {
            archive = pack({QStringLiteral("bin"), outside}, true);
        } else if (kind == QLatin1String("relative-link")) {
            QVERIFY(makeLink(QStringLiteral("../../../../.."), content(QStringLiteral("share/up"))));
            archive = pack({QStringLiteral(".")});
        } else if (kind == QLatin1String("absolute-link")) {
            QVERIFY(makeLink(QFileInfo(m_root).path(), content(QStringLiteral("share/abs"))));
            archive = pack({QStringLiteral(".")});
        } else if (kind == QLatin1String("link-chain")) {
            // "here" is the folder itself, so "here/../x" is the folder's
            // parent; spelled out it looks as if it stayed inside.
            QVERIFY(makeLink(QStringLiteral("."), content(QStringLiteral("share/here"))));
            QVERIFY(makeLink(QStringLiteral("here/../../x"), content(QStringLiteral("share/sneaky"))));
            archive = pack({QStringLiteral(".")});
        } else if (kind == QLatin1String("missing")) {
            archive = pack({QStringLiteral("share")});
        } else if (kind == QLatin1String("not-executable")) {
            QVERIFY(QFile::setPermissions(content(QStringLiteral("bin/quolm-raruri")),
                                          QFile::ReadOwner | QFile::WriteOwner));
            archive = pack({QStringLiteral(".")});
        } else {
            archive = QDir(m_tmp->path()).filePath(QStringLiteral("garbage.tar.gz"));
            QVERIFY(writeFile(archive, QByteArray(5000, 'x')));
        }

        const QStringList before = snapshot(m_root);
        QCOMPARE(installFailure(archive, QStringLiteral("0.4.4"), m_running),
                 QStringLiteral("UPDATE_INSTALL_INVALID"));
        // Nothing changed: current as it was, no new version, no staging.
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.3"));
        QCOMPARE(snapshot(m_root), before);
        QVERIFY(!QFileInfo::exists(QDir(QFileInfo(m_root).path()).filePath(QStringLiteral("x"))));
        QVERIFY(!QFileInfo::exists(root(QStringLiteral("evil"))));
    }

    void versionNamesFollowTheUpdaterGrammar_data() {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"0.4.4", "1.0.0-rc.1", "0.4.4+build.7", "1.2.3-alpha.beta+x-y.01", "18446744073709551615.0.0",
              "7.1", "0.4.4.0", "00.4.4", "0.4.4-rc.01", "0.4.4+a+b", "0.4.4/x", ".0.4.4", "current", "",
              "1000000000.0.0", "18446744073709551616.0.0"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // At the length limit, and one past it.
        QTest::newRow("64 characters") << QStringLiteral("1.0.0-") + QString(58, u'a');
        QTest::newRow("65 characters") << QStringLiteral("1.0.0-") + QString(59, u'a');
    }
    void versionNamesFollowTheUpdaterGrammar() {
        QFETCH(QString, name);
        // What the check accepts as a version is a folder the installer
        // makes: no version is refused only after its download.
        QCOMPARE(BundleLayout::isVersionName(name), SemanticVersion::tryParse(name).has_value());
    }

    void versionWithBuildMetadataInstalls() {
        goodContent();
        const QString version = QStringLiteral("0.4.4+build.7");
        QCOMPARE(installFailure(pack({QStringLiteral(".")}), version, m_running), QString());
        QCOMPARE(rawLink(root(QStringLiteral("current"))), version);
        QVERIFY(QFileInfo(root(version + QStringLiteral("/bin/quolm-raruri"))).isExecutable());
    }

    void everythingIsOnDiskBeforeCurrentSwitches() {
        goodContent();
        struct Flush {
            QString path;
            QString current;
        };
        QList<Flush> flushes;
        const QString archive = pack({QStringLiteral(".")});
        QCOMPARE(installFailure(archive, QStringLiteral("0.4.4"), m_running,
                                [&](const QString &path) {
                                    flushes.append({path, rawLink(root(QStringLiteral("current")))});
                                    return BundleInstaller::syncToDisk(path);
                                }),
                 QString());
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.4"));

        // Every file and folder unpacked was flushed while current still led
        // to the running version, under the staging name it was unpacked to.
        QStringList flushedBeforeSwitch;
        int rootFlushedAt = -1;
        for (int i = 0; i < flushes.size(); ++i) {
            const Flush &flush = flushes[i];
            if (flush.current != QLatin1String("0.4.3"))
                continue;
            if (flush.path == m_root) {
                rootFlushedAt = i;
                continue;
            }
            const QString relative = QDir(m_root).relativeFilePath(flush.path);
            QVERIFY2(relative.startsWith(QLatin1String(".staging-0.4.4-")), qPrintable(relative));
            // Nothing in staging is flushed after the new folder's name was.
            QCOMPARE(rootFlushedAt, -1);
            flushedBeforeSwitch.append(relative.section(u'/', 1));
        }
        QStringList unpacked{QString()};
        QDirIterator it(root(QStringLiteral("0.4.4")), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (!it.fileInfo().isSymLink())
                unpacked.append(QDir(root(QStringLiteral("0.4.4"))).relativeFilePath(it.filePath()));
        }
        for (const QString &entry : std::as_const(unpacked))
            QVERIFY2(flushedBeforeSwitch.contains(entry),
                     qPrintable(QStringLiteral("not flushed: /") + entry));
        // The root, holding the new folder's name, was flushed before the
        // switch too, and again after it.
        QVERIFY(rootFlushedAt >= 0);
        QCOMPARE(flushes.constLast().path, m_root);
        QCOMPARE(flushes.constLast().current, QStringLiteral("0.4.4"));
    }

    void aFlushThatFailsChangesNothing_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("an unpacked file") << QStringLiteral("bin/quolm-raruri");
        QTest::newRow("an unpacked folder") << QStringLiteral("share/quolm");
        QTest::newRow("the root with the new folder's name") << QString();
    }
    void aFlushThatFailsChangesNothing() {
        QFETCH(QString, failing);
        goodContent();
        const QString archive = pack({QStringLiteral(".")});
        const QStringList before = snapshot(m_root);
        QCOMPARE(installFailure(archive, QStringLiteral("0.4.4"), m_running,
                                [&](const QString &path) {
                                    const bool fails =
                                        failing.isEmpty() ? path == m_root : path.endsWith(u'/' + failing);
                                    return !fails && BundleInstaller::syncToDisk(path);
                                }),
                 QStringLiteral("UPDATE_INSTALL_FAILED"));
        QCOMPARE(rawLink(root(QStringLiteral("current"))), QStringLiteral("0.4.3"));
        QCOMPARE(snapshot(m_root), before);
    }

    void tarComesFromTheSystemWithItsOwnEnvironment() {
        // A tar earlier in PATH, and options tar reads from its environment,
        // would each spoil the unpacking if they were used.
        const QString planted = QDir(m_tmp->path()).filePath(QStringLiteral("planted"));
        const QString marker = QDir(m_tmp->path()).filePath(QStringLiteral("planted-tar-ran"));
        QVERIFY(writeFile(planted + QStringLiteral("/tar"),
                          "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexit 1\n", true));
        QVERIFY(writeFile(planted + QStringLiteral("/gzip"),
                          "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexit 1\n", true));
        goodContent();
        const QString archive = pack({QStringLiteral(".")});
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(planted) + ':' + path);
        qputenv("TAR_OPTIONS", "--to-stdout");
        const QString failure = installFailure(archive, QStringLiteral("0.4.4"), m_running);
        qputenv("PATH", path);
        qunsetenv("TAR_OPTIONS");
        QCOMPARE(failure, QString());
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(QFileInfo(root(QStringLiteral("0.4.4/bin/quolm-raruri"))).isExecutable());
        QCOMPARE(QFileInfo(root(QStringLiteral("0.4.4/bin/notes"))).canonicalFilePath(),
                 root(QStringLiteral("0.4.4/share/quolm/notes.txt")));
    }

    void leftoversOfAnUnfinishedInstallAreSwept() {
        QVERIFY(writeFile(root(QStringLiteral(".staging-0.4.4-aB3dE9/bin/quolm-raruri")), "half", true));
        QVERIFY(writeFile(root(QStringLiteral(".staging-0.4.4-aB3dE9/share/x.txt")), "half"));
        QVERIFY(makeLink(QStringLiteral("0.4.4"), root(QStringLiteral(".current-9zz"))));
        // Not the installer's: a folder a link leads to, and the versions.
        const QString elsewhere = QDir(m_tmp->path()).filePath(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep"));
        QVERIFY(makeLink(elsewhere, root(QStringLiteral(".staging-link"))));
        QVERIFY(writeFile(root(QStringLiteral(".current-notes/keep.txt")), "a folder, not a link"));

        BundleInstaller::sweepLeftovers(BundleLayout::locate(m_running));
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                        QDir::Name),
                 (QStringList{QStringLiteral(".current-notes"), QStringLiteral(".staging-link"),
                              QStringLiteral("0.4.3"), QStringLiteral("current")}));
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/keep.txt")));
    }

    void versionThatIsNoPlainFolderNameIsRefused_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("climbing") << QStringLiteral("../0.4.4");
        QTest::newRow("nested") << QStringLiteral("0.4.4/x");
        QTest::newRow("current") << QStringLiteral("current");
        QTest::newRow("hidden") << QStringLiteral(".0.4.4");
        QTest::newRow("empty") << QString();
        QTest::newRow("the running version") << QStringLiteral("0.4.3");
    }
    void versionThatIsNoPlainFolderNameIsRefused() {
        QFETCH(QString, version);
        goodContent();
        const QString archive = pack({QStringLiteral(".")});
        const QStringList before = snapshot(QFileInfo(m_root).path());
        QCOMPARE(installFailure(archive, version, m_running), QStringLiteral("UPDATE_INSTALL_INVALID"));
        QCOMPARE(snapshot(QFileInfo(m_root).path()), before);
    }
};

QTEST_GUILESS_MAIN(BundleInstallTest)
#include "tst_bundleinstall.moc"
