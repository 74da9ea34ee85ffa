// scripts/install-bundle on small bundle archives in a temporary home: the
// version folder, the current link, the launcher and the desktop entry, and
// the archives it must refuse, by the same rules as the updater's installer.

#include "native/updater/SemanticVersion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <unistd.h>

namespace {

// Milliseconds allowed for each wait on a child process: gzip, the script and the installed
// client.
constexpr int waitMs = 30000;

struct Member {
    QByteArray name;
    // Written to the archive only for type '0'; the other types get a size of 0 and no data
    // blocks.
    QByteArray content;
    int mode = 0644;
    char type = '0'; // '0' file, '5' folder, '2' symbolic link, '1' hard link, '6' pipe
    // For '2' the path starts at the link's own folder, for '1' it is the name of another member,
    // counted from the top of the archive.
    QByteArray linkTarget;
};

// Writes width - 1 octal digits and leaves the last byte of the field as it was, which is the NUL
// of the zeroed header. Mode 0644 at width 8 becomes "0000644". The value must fit in those
// digits, since only the leading ones are copied.
void putOctal(char *field, int width, qint64 value) {
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
    std::memcpy(field, digits.constData(), size_t(width - 1));
}

// A plain ustar archive, written by hand: the archives under test hold names
// ("../x", "/x") that tar itself refuses to write.
QByteArray tarArchive(const QList<Member> &members) {
    QByteArray out;
    for (const Member &member : members) {
        QByteArray header(512, '\0');
        char *h = header.data();
        // The name field holds 100 bytes and a longer name is cut there. A name of exactly 100 has
        // no closing NUL, which ustar allows.
        std::memcpy(h, member.name.constData(), size_t(std::min<qsizetype>(member.name.size(), 100)));
        putOctal(h + 100, 8, member.mode);
        putOctal(h + 108, 8, 0);
        putOctal(h + 116, 8, 0);
        putOctal(h + 124, 12, member.type == '0' ? member.content.size() : 0);
        // A fixed modification time, so the same members give the same tar bytes.
        putOctal(h + 136, 12, 1700000000);
        // The checksum is defined over a header whose own checksum field is eight spaces, so they
        // must be in place before the sum, and every other field must be filled in by then.
        std::memset(h + 148, ' ', 8);
        h[156] = member.type;
        std::memcpy(h + 157, member.linkTarget.constData(), size_t(member.linkTarget.size()));
        // Six bytes take in the NUL that ends "ustar"; the version "00" after it has none.
        std::memcpy(h + 257, "ustar", 6);
        std::memcpy(h + 263, "00", 2);
        // The bytes are added as unsigned: where char is signed, a name with bytes above 127 would
        // otherwise give a different sum.
        int sum = 0;
        for (char c : header)
            sum += quint8(c);
        // Width 7 writes six digits over the spaces, so the last two bytes of the field stay
        // spaces.
        putOctal(h + 148, 7, sum);
        out += header;
        if (member.type == '0') {
            out += member.content;
            // Fills the last block up to 512 bytes: 5 bytes of content get 507 zeros. The outer
            // remainder turns 512 into 0 when the content already ends on a block.
            out += QByteArray((512 - member.content.size() % 512) % 512, '\0');
        }
    }
    // Two zero blocks mark the end of the archive.
    out += QByteArray(1024, '\0');
    return out;
}

QByteArray gzip(const QByteArray &data) {
    QProcess process;
    process.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    process.write(data);
    // gzip reads until its input ends, so without this it would not finish and the wait would run
    // out.
    process.closeWriteChannel();
    process.waitForFinished(waitMs);
    return process.readAllStandardOutput();
}

// What a symbolic link holds, unresolved ("" when it is not a link).
QString linkText(const QString &path) {
    char buffer[4096];
    // readlink adds no closing NUL, so the length it returns has to bound the text.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(length)));
}

QByteArray clientScript(const QByteArray &version) {
    return "#!/bin/sh\necho 'Quolm Raruri " + version + "'\n";
}

// The smallest bundle the tests install. The client must stay at index 1: one test replaces its
// content there and a refusal row removes it.
QList<Member> bundle(const QByteArray &version) {
    return {
        {"bin/", {}, 0755, '5', {}},
        {"bin/quolm-raruri", clientScript(version), 0755, '0', {}},
        {"share/applications/quolm-raruri.desktop",
         "[Desktop Entry]\nType=Application\nName=Quolm "
         "Raruri\nExec=quolm-raruri\nIcon=com.ruruzovided.client\n",
         0644,
         '0',
         {}},
        {"share/icons/hicolor/scalable/apps/com.ruruzovided.client.svg", "<svg/>", 0644, '0', {}},
    };
}

} // namespace

// Each test builds a list of members, has writeArchive pack it into the temporary home, runs the
// script through install, then looks at the exit code, m_output and the files left under that
// home. Qt Test calls init and cleanup around every test function and every data row, so no
// install sees the result of another row.
class TstInstallBundle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void installsVersionFolderCurrentAndLauncher();
    void laterInstallSwitchesCurrent();
    void versionArgumentNamesTheFolder();
    void refusesUnsafeArchives_data();
    void refusesUnsafeArchives();
    void linksInsideTheBundleInstall();
    void versionArgumentFollowsTheUpdaterGrammar_data();
    void versionArgumentFollowsTheUpdaterGrammar();

private:
    QString writeArchive(const QString &name, const QList<Member> &members);
    int install(const QStringList &arguments);
    // Where the script is expected to install when no --root is given; the tests never pass this
    // path to it.
    QString root() const { return m_home->filePath(QStringLiteral(".local/opt/quolm-raruri")); }
    QString launcher() const { return m_home->filePath(QStringLiteral(".local/bin/quolm-raruri")); }

    std::unique_ptr<QTemporaryDir> m_home;
    // Both output streams of the last run that finished; a run that timed out or did not start
    // leaves the earlier text here.
    QByteArray m_output;
};

void TstInstallBundle::init() {
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

void TstInstallBundle::cleanup() {
    // Deletes the temporary home with everything installed in it.
    m_home.reset();
}

QString TstInstallBundle::writeArchive(const QString &name, const QList<Member> &members) {
    const QString path = m_home->filePath(name);
    QFile file(path);
    // gzip's output is empty if it failed, so a write of 0 bytes counts as a failure too and gives
    // an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(gzip(tarArchive(members))) <= 0)
        return {};
    return path;
}

// Returns the script's exit code, or -1 when it did not start, ran out of time or crashed. Tests
// that expect a refusal accept any value but 0.
int TstInstallBundle::install(const QStringList &arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    // A value inherited from the caller would send the desktop entry outside the temporary home,
    // where the tests look for it.
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    process.setProcessEnvironment(environment);
    // The reasons for a refusal are searched in m_output, whichever stream they were printed to.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // QUOLM_SOURCE_DIR must name the source tree in the test's environment; without it the path
    // starts at /scripts.
    process.start(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/scripts/install-bundle"),
                  arguments);
    if (!process.waitForFinished(waitMs))
        return -1;
    m_output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TstInstallBundle::installsVersionFolderCurrentAndLauncher() {
    const QString archive = writeArchive(QStringLiteral("bundle.tar.gz"), bundle("2.3.4"));
    QCOMPARE(install({archive}), 0);

    QVERIFY2(QFileInfo(root() + QStringLiteral("/2.3.4/bin/quolm-raruri")).isExecutable(),
             m_output.constData());
    // Relative, so the whole root can move.
    QCOMPARE(QFile::symLinkTarget(root() + QStringLiteral("/current")), root() + QStringLiteral("/2.3.4"));
    // symLinkTarget gives an absolute path even for a relative link, so only the raw text shows
    // what was stored.
    QCOMPARE(linkText(root() + QStringLiteral("/current")), QStringLiteral("2.3.4"));
    // The launcher goes through current, not through 2.3.4, so switching current is enough to
    // change what it starts.
    QCOMPARE(linkText(launcher()), root() + QStringLiteral("/current/bin/quolm-raruri"));

    QProcess client;
    // Follows both links down to the installed script, and the printed version shows which one
    // ran.
    client.start(launcher(), {});
    QVERIFY(client.waitForFinished(waitMs));
    QCOMPARE(client.readAllStandardOutput(), QByteArray("Quolm Raruri 2.3.4\n"));

    QFile entry(m_home->filePath(QStringLiteral(".local/share/applications/quolm-raruri.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    // The archive's entry has the bare command and icon name; the installed one must have full
    // paths. The line breaks on both sides make this match a whole line.
    QVERIFY2(text.contains("\nExec=" + launcher().toUtf8() + '\n'), text.constData());
    QVERIFY2(text.contains("\nIcon=" + root().toUtf8() +
                           "/current/share/icons/hicolor/scalable/apps/com.ruruzovided.client.svg\n"),
             text.constData());
    QVERIFY(text.contains("\nName=Quolm Raruri\n"));
}

void TstInstallBundle::laterInstallSwitchesCurrent() {
    QCOMPARE(install({writeArchive(QStringLiteral("a.tar.gz"), bundle("0.4.3"))}), 0);
    // As text 0.4.10 sorts before 0.4.3, so a script that picked the last name would fail here,
    // and the listing below starts with 0.4.10.
    QCOMPARE(install({writeArchive(QStringLiteral("b.tar.gz"), bundle("0.4.10"))}), 0);
    QCOMPARE(linkText(root() + QStringLiteral("/current")), QStringLiteral("0.4.10"));
    QVERIFY(QFileInfo::exists(root() + QStringLiteral("/0.4.3/bin/quolm-raruri")));
    // Nothing of the unpacking is left behind.
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
             (QStringList{"0.4.10", "0.4.3", "current"}));

    // The same version again is refused, and kept, unless forced.
    QVERIFY(install({writeArchive(QStringLiteral("c.tar.gz"), bundle("0.4.3"))}) != 0);
    QCOMPARE(linkText(root() + QStringLiteral("/current")), QStringLiteral("0.4.10"));
    // The archive was already written by the refused attempt. Forcing it also moves current back
    // to the older version.
    QCOMPARE(install({QStringLiteral("--force"), m_home->filePath(QStringLiteral("c.tar.gz"))}), 0);
    QCOMPARE(linkText(root() + QStringLiteral("/current")), QStringLiteral("0.4.3"));
}

void TstInstallBundle::versionArgumentNamesTheFolder() {
    QList<Member> members = bundle("ignored");
    members[1].content = "#!/bin/sh\nexit 3\n"; // a client that cannot say its version
    const QString archive = writeArchive(QStringLiteral("quiet.tar.gz"), members);
    const QString otherRoot = m_home->filePath(QStringLiteral("apps"));

    // With no argument and a client that exits with 3 there is no version to name the folder
    // after, so the install must fail and leave the root empty or absent.
    QVERIFY(install({QStringLiteral("--root"), otherRoot, archive}) != 0);
    QCOMPARE(QDir(otherRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());

    QCOMPARE(install({QStringLiteral("--root"), otherRoot, archive, QStringLiteral("7.1.0")}), 0);
    QCOMPARE(linkText(otherRoot + QStringLiteral("/current")), QStringLiteral("7.1.0"));
    // --root moves the versions only; the launcher stays in the home's .local/bin and points into
    // the other root.
    QCOMPARE(linkText(launcher()), otherRoot + QStringLiteral("/current/bin/quolm-raruri"));
}

void TstInstallBundle::refusesUnsafeArchives_data() {
    QTest::addColumn<QList<Member>>("members");
    QTest::addColumn<QStringList>("extraArguments");
    // The script's own reason: tar would refuse some of these by itself, but
    // only after unpacking the rest.
    QTest::addColumn<QString>("reason");

    QList<Member> up = bundle("1.0.0");
    up.append({"../escaped", "x", 0644, '0', {}});
    QTest::newRow("member leaving through ../") << up << QStringList() << "leaves the bundle folder";

    QList<Member> inner = bundle("1.0.0");
    // bin/.. is the bundle folder itself and the second .. leaves it, so looking for a leading ../
    // is not enough.
    inner.append({"bin/../../escaped", "x", 0644, '0', {}});
    QTest::newRow("member leaving through bin/../..") << inner << QStringList() << "leaves the bundle folder";

    QList<Member> absolute = bundle("1.0.0");
    absolute.append({"/tmp/escaped", "x", 0644, '0', {}});
    QTest::newRow("absolute member") << absolute << QStringList() << "absolute name";

    QList<Member> link = bundle("1.0.0");
    // Placed first, so that the later share/... members would be unpacked through the link.
    link.prepend({"share", {}, 0777, '2', "../.."});
    QTest::newRow("link leading outside") << link << QStringList() << "leads outside the bundle folder";

    QList<Member> lateLink = bundle("1.0.0");
    // Targets count from share/: the first .. reaches the bundle folder and the rest leave it. As
    // the last member it is met only after all the others, yet nothing may stay installed.
    lateLink.append({"share/up", {}, 0777, '2', "../../../.."});
    QTest::newRow("link leading outside, last member")
        << lateLink << QStringList() << "leads outside the bundle folder";

    QList<Member> absoluteLink = bundle("1.0.0");
    absoluteLink.append({"share/etc", {}, 0777, '2', "/etc"});
    QTest::newRow("absolute link") << absoluteLink << QStringList() << "is absolute";

    QList<Member> pipe = bundle("1.0.0");
    pipe.append({"share/pipe", {}, 0644, '6', {}});
    QTest::newRow("named pipe") << pipe << QStringList() << "other than files, folders and links";

    QList<Member> noClient = bundle("1.0.0");
    // Takes out the client but keeps the bin/ folder.
    noClient.removeAt(1);
    QTest::newRow("no client at the top level")
        << noClient << QStringList() << "no executable bin/quolm-raruri";

    // The archive itself is good here; only the argument is refused, as it would put the version
    // folder outside the root.
    QTest::newRow("version argument that is a path")
        << bundle("1.0.0") << QStringList{QStringLiteral("../1.0")} << "is not a version";
}

void TstInstallBundle::refusesUnsafeArchives() {
    QFETCH(QList<Member>, members);
    QFETCH(QStringList, extraArguments);
    QFETCH(QString, reason);

    const QString archive = writeArchive(QStringLiteral("unsafe.tar.gz"), members);
    QVERIFY(install(QStringList{archive} + extraArguments) != 0);
    // A crash or a timeout also gives a non-zero result, so the reason is what ties the failure to
    // the rule of this row.
    QVERIFY2(m_output.contains(reason.toUtf8()), m_output.constData());

    // Nothing installed, nothing written next to the root.
    QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/current")));
    QVERIFY(!QFileInfo::exists(launcher()));
    // The list is empty both for an empty root and for one that was never made.
    QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(m_home->filePath(QStringLiteral(".local/opt/escaped"))));
}

void TstInstallBundle::linksInsideTheBundleInstall() {
    // As the updater's installer allows: links that stay inside the version
    // folder, and hard links between members.
    QList<Member> members = bundle("2.0.0");
    members.append({"share/quolm/", {}, 0755, '5', {}});
    members.append({"share/quolm/notes.txt", "notes", 0644, '0', {}});
    // Counted from bin/, this leads to share/quolm/notes.txt, so the .. stays inside the version
    // folder.
    members.append({"bin/notes", {}, 0777, '2', "../share/quolm/notes.txt"});
    // Must follow the member it names, because tar makes a hard link to a file already unpacked.
    members.append({"share/quolm/same-notes.txt", {}, 0644, '1', "share/quolm/notes.txt"});
    QCOMPARE(install({writeArchive(QStringLiteral("links.tar.gz"), members)}), 0);
    QCOMPARE(linkText(root() + QStringLiteral("/2.0.0/bin/notes")),
             QStringLiteral("../share/quolm/notes.txt"));
    QFile same(root() + QStringLiteral("/current/share/quolm/same-notes.txt"));
    QVERIFY(same.open(QIODevice::ReadOnly));
    // The hard link's own entry carries no data, so this text can only come from notes.txt.
    QCOMPARE(same.readAll(), QByteArray("notes"));
}

void TstInstallBundle::versionArgumentFollowsTheUpdaterGrammar_data() {
    QTest::addColumn<QString>("version");
    // No expected result is listed: the test asks SemanticVersion, so the script and the updater
    // are compared with each other. The long numbers lie on both sides of the unsigned 64-bit
    // limit.
    for (const char *version : {"0.4.4", "1.0.0-rc.1", "0.4.4+build.7", "1.0.0--", "18446744073709551615.0.0",
                                "7.1", "0.4.4.0", "00.4.4", "0.4.4-rc.01", "0.4.4+a+b", "0.4.4-",
                                "1.0.0-18446744073709551616", "18446744073709551616.0.0"})
        QTest::newRow(version) << QString::fromLatin1(version);
    // "1.0.0-" is 6 characters, so 58 more make 64 and 59 make 65.
    QTest::newRow("64 characters") << QStringLiteral("1.0.0-") + QString(58, u'a');
    QTest::newRow("65 characters") << QStringLiteral("1.0.0-") + QString(59, u'a');
}

void TstInstallBundle::versionArgumentFollowsTheUpdaterGrammar() {
    QFETCH(QString, version);
    // A folder the script makes is one the updater can read as a version,
    // and the other way round.
    const bool valid = quolm::updater::SemanticVersion::tryParse(version).has_value();
    // The client prints "ignored", so a correct folder name can only come from the argument.
    const QString archive = writeArchive(QStringLiteral("bundle.tar.gz"), bundle("ignored"));
    const int status = install({archive, version});
    // Fails in both directions: when the script takes a version the updater cannot parse, and when
    // it refuses one the updater can.
    QVERIFY2((status == 0) == valid, m_output.constData());
    if (valid)
        QCOMPARE(linkText(root() + QStringLiteral("/current")), version);
    else
        QVERIFY2(m_output.contains("is not a version"), m_output.constData());
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TstInstallBundle)
#include "tst_installbundle.moc"
