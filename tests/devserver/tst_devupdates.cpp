/*
 * Runs the development update service over HTTP and checks what it offers, what it serves and what
 * it refuses. Before each test or data row, init() starts a server, writes a release folder with a
 * manifest, an archive and two signatures, and hands that folder to the server. The tests then ask
 * the check route with a current version, follow the returned URL to the archive, or switch the
 * mode through /dev/updates/mode and compare the changed answer. The signatures are only compared
 * as text, to tell which of them was served. The last tests hand over broken folders and require
 * the release loaded before to stay in place.
 */
#include "DemoData.h"
#include "DevServer.h"
#include "DevServerHarness.h"
#include "UpdateRelease.h"
#include "UpdateRoutes.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

using namespace quolm::devserver;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// Used as the file name in the folder, as the manifest's "archive" and as the end of the download
// URL. The signature files carry this name with ".minisig" added.
const QString archiveName = QStringLiteral("quolm-raruri-0.4.4-linux-x86_64.tar.gz");
const QString pubDate = QStringLiteral("2025-03-14T09:26:53Z");
const QString notes = QStringLiteral("Faster order list.");

// Compared character by character with the served signature, the tab and the closing line break
// included.
const QByteArray goodSignature = QByteArrayLiteral(
    "untrusted comment: signature from the development key\n"
    "RUSGBlPw79HjXgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgoodgood==\n"
    "trusted comment: timestamp:1741944413\tfile:quolm-raruri-0.4.4-linux-x86_64.tar.gz\n"
    "globalglobalglobalglobalglobalglobalglobalglobalglobalglobalglobalglobalglobalglobalglobalglob==\n");
// Differs from goodSignature from its first line on, so a test can tell which file an answer came
// from.
const QByteArray otherSignature = QByteArrayLiteral(
    "untrusted comment: signature from another key\n"
    "RUQxMjM0NTY3otherotherotherotherotherotherotherotherotherotherotherotherotherotherotherotherother==\n"
    "trusted comment: timestamp:1741944413\tfile:quolm-raruri-0.4.4-linux-x86_64.tar.gz\n"
    "otherglobalotherglobalotherglobalotherglobalotherglobalotherglobalotherglobalotherglobalother==\n");

// Version and archive are parameters because the broken-folder rows spoil them one at a time; the
// other fields stay the same.
QByteArray manifest(const QString &version, const QString &archive) {
    return QJsonDocument(QJsonObject{{"version", version},
                                     {"platform", "linux-x86_64"},
                                     {"archive", archive},
                                     {"notes", notes},
                                     {"pub_date", pubDate}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// The update service over a release folder made by the test: a fake archive
// large enough to be streamed in several pieces, its signature and one made
// with another key.
class TstDevUpdates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    // The check
    void answerDependsOnCurrentVersion_data();
    void answerDependsOnCurrentVersion();
    void recordCarriesPlatformUrlAndSignatureAsServed();
    void malformedCurrentVersionIsRefused();
    void withoutReleaseThereIsNoUpdate();

    // The download
    void artifactIsServedByteExactWithLength();
    void onlyTheReleaseArchiveIsServed_data();
    void onlyTheReleaseArchiveIsServed();

    // The /dev/ switch
    void modeChangesTheAnswer_data();
    void modeChangesTheAnswer();
    void resetRestoresGoodRelease();
    void badModeRequestsChangeNothing_data();
    void badModeRequestsChangeNothing();

    // Loading a release folder
    void brokenReleaseFolderIsRefused_data();
    void brokenReleaseFolderIsRefused();

private:
    // The default is the folder served from init(). Tests that need another one pass a name of
    // their own, so the release in use is not written over.
    QString releaseDir(const QString &name = QStringLiteral("release")) const;
    bool writeRelease(const QString &dir, bool withOtherKey);
    HttpAnswer check(const QString &currentVersion);
    QJsonObject platforms(const HttpAnswer &answer) const;
    QJsonObject linuxEntry();
    HttpAnswer setMode(const QByteArray &body);

    DevServerHarness m_harness;
    // What init() wrote to disk, kept to compare with the downloaded bytes.
    QByteArray m_archive;
};

// The server is started first, since the release folder is made in the harness's own file area and
// handed to the running server.
void TstDevUpdates::init() {
    // A small fixture: one account, no orders and voice switched off. The update tests need no
    // more than a server that starts.
    const QByteArray fixture =
        QJsonDocument(
            QJsonObject{
                {"account", QJsonObject{{"id", "acct_test"}}},
                {"orders", QJsonArray{}},
                {"voice", QJsonObject{{"signerConfigured", false}, {"coordinatorConfigured", false}}},
            })
            .toJson(QJsonDocument::Compact);
    QString error;
    QVERIFY2(m_harness.start(fixture, &error), qPrintable(error));

    // Every byte value, NULs included, over several socket writes.
    m_archive.resize(300 * 1024 + 17);
    // A fixed seed gives the same archive in each run, so a failure can be repeated. bounded(256)
    // gives 0 to 255.
    QRandomGenerator random(4711);
    for (char &byte : m_archive)
        byte = char(random.bounded(256));
    QVERIFY(writeRelease(releaseDir(), true));
    // Must follow writeRelease(): a folder without its manifest, archive or signature is refused.
    QVERIFY2(m_harness.server().setUpdateRelease(releaseDir(), &error), qPrintable(error));
}

void TstDevUpdates::cleanup() {
    m_harness.reset();
}

QString TstDevUpdates::releaseDir(const QString &name) const {
    return m_harness.filePath(name);
}

// Writes a complete release folder and returns false if a folder or file could not be made.
// Without the other key's signature the release still loads, but the mode "other-key" is then
// refused.
bool TstDevUpdates::writeRelease(const QString &dir, bool withOtherKey) {
    // Makes the release folder and its subfolder in one step, also when only the subfolder is
    // wanted for its parent.
    if (!QDir().mkpath(dir + QStringLiteral("/other-key")))
        return false;
    bool written =
        DevServerHarness::writeFile(dir + QStringLiteral("/release.json"),
                                    manifest(QStringLiteral("0.4.4"), archiveName)) &&
        DevServerHarness::writeFile(dir + u'/' + archiveName, m_archive) &&
        DevServerHarness::writeFile(dir + u'/' + archiveName + QStringLiteral(".minisig"), goodSignature);
    // The second signature has the same file name as the first and is told apart by its folder
    // alone.
    if (withOtherKey)
        written = written && DevServerHarness::writeFile(dir + QStringLiteral("/other-key/") + archiveName +
                                                             QStringLiteral(".minisig"),
                                                         otherSignature);
    return written;
}

// Asks as a linux x86_64 client running the given version. The path comes from UpdateRoutes, so
// the test does not spell the route out a second time.
HttpAnswer TstDevUpdates::check(const QString &currentVersion) {
    return m_harness.send(
        "GET", UpdateRoutes::checkPath(QStringLiteral("linux"), QStringLiteral("x86_64"), currentVersion));
}

// An answer without "platforms", or without JSON, gives an empty object, so callers can look
// things up in it without checking first.
QJsonObject TstDevUpdates::platforms(const HttpAnswer &answer) const {
    return answer.json().value("platforms").toObject();
}

// Asks as 0.4.3, which is older than the offered 0.4.4 and therefore gets a record. Any other
// status gives an empty object, and the caller's comparison then fails.
QJsonObject TstDevUpdates::linuxEntry() {
    const HttpAnswer answer = check(QStringLiteral("0.4.3"));
    if (answer.status != 200)
        return {};
    return platforms(answer).value("linux-x86_64").toObject();
}

// Takes raw bytes so that malformed bodies can be sent as well.
HttpAnswer TstDevUpdates::setMode(const QByteArray &body) {
    return m_harness.send("POST", QStringLiteral("/dev/updates/mode"), body);
}

// --- The check -------------------------------------------------------------

void TstDevUpdates::answerDependsOnCurrentVersion_data() {
    // 200 means that an update is offered to this version, 204 that there is none. The release on
    // offer is 0.4.4.
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("status");

    QTest::newRow("the offered version") << "0.4.4" << 204;
    QTest::newRow("a newer version") << "0.5.0" << 204;
    // Numbers, not text: "0.4.10" sorts before "0.4.4" as a string.
    QTest::newRow("newer by a two-digit component") << "0.4.10" << 204;
    QTest::newRow("newer major") << "1.0.0" << 204;
    // The updater's precedence: build metadata does not count, a
    // pre-release comes before its release.
    QTest::newRow("the offered version with build metadata") << "0.4.4+build.7" << 204;
    // 0.4.4-rc.1 comes before 0.4.4, so its user is offered the finished release.
    QTest::newRow("a pre-release of the offered version") << "0.4.4-rc.1" << 200;
    QTest::newRow("the running release") << "0.4.3" << 200;
    // The minor number decides before the last one is looked at: 3 is less than 4, so the 99 does
    // not matter.
    QTest::newRow("older by a two-digit component") << "0.3.99" << 200;
}

void TstDevUpdates::answerDependsOnCurrentVersion() {
    QFETCH(QString, current);
    QFETCH(int, status);

    const HttpAnswer answer = check(current);
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, status);
    if (status == 204)
        QVERIFY(answer.body.isEmpty());
}

// Checks the whole record as an updater would read it: the manifest's fields at the top and one
// entry under the platform's name.
void TstDevUpdates::recordCarriesPlatformUrlAndSignatureAsServed() {
    const HttpAnswer answer = check(QStringLiteral("0.4.3"));
    QCOMPARE(answer.status, 200);
    QVERIFY2(answer.contentType.startsWith("application/json"), answer.contentType.constData());
    const QJsonObject record = answer.json();
    QCOMPARE(record.value("version").toString(), QStringLiteral("0.4.4"));
    QCOMPARE(record.value("notes").toString(), notes);
    QCOMPARE(record.value("pub_date").toString(), pubDate);

    const QJsonObject offered = platforms(answer);
    QCOMPARE(offered.keys(), QStringList{QStringLiteral("linux-x86_64")});
    const QJsonObject entry = offered.value("linux-x86_64").toObject();
    // The URL is absolute and starts with the server's own address, so a client can fetch it as it
    // stands.
    QCOMPARE(entry.value("url").toString(),
             m_harness.baseUrl().toString() + QStringLiteral("/updates/artifacts/") + archiveName);
    // The record carries the content of the .minisig file itself, not a link to it.
    QCOMPARE(entry.value("signature").toString().toUtf8(), goodSignature);
}

void TstDevUpdates::malformedCurrentVersionIsRefused() {
    // What the updater would not read either: the service and the client
    // share one version grammar.
    for (const QString &version : {QStringLiteral("latest"), QStringLiteral("0.4.x"), QStringLiteral("0..4"),
                                   QStringLiteral("-1.0"), QStringLiteral("0.4"), QStringLiteral("0.4.4.0"),
                                   QStringLiteral("00.4.4"), QStringLiteral("0.4.4-rc.01")}) {
        // The texts are a word, a letter for a number, an empty component, a leading minus, too
        // few and too many components, and leading zeros in the version and in its pre-release
        // part. Each is an error, not a 204, which would read as "up to date".
        const HttpAnswer answer = check(version);
        QCOMPARE(answer.status, 400);
        QCOMPARE(answer.json().value("error").toString(), QStringLiteral("INVALID_VERSION"));
    }
}

void TstDevUpdates::withoutReleaseThereIsNoUpdate() {
    // A fresh server nobody gave a release to.
    DemoData data;
    // The data is declared before the server that is built on it, so it is also destroyed after
    // it.
    QVERIFY(data.load(m_harness.fixturePath()));
    DevServer server(data);
    // Port 0 leaves the choice of a free port to the system; the result is 0 only if listening
    // failed.
    QVERIFY(server.listen(0) != 0);
    QUrl url = server.baseUrl();
    // A version far below 0.4.4, so the 204 comes from the absent release and not from the
    // comparison of versions.
    url.setPath(
        UpdateRoutes::checkPath(QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral("0.0.1")));
    // A full URL is passed so that the request goes to this second server and not to the harness's
    // own.
    QCOMPARE(m_harness.send("GET", url).status, 204);
    url.setPath(QStringLiteral("/updates/artifacts/") + archiveName);
    QCOMPARE(m_harness.send("GET", url).status, 404);
}

// --- The download ----------------------------------------------------------

void TstDevUpdates::artifactIsServedByteExactWithLength() {
    // Takes the URL from the check's record, as a client would, so that record and download route
    // are tested together.
    const QString url = linuxEntry().value("url").toString();
    QVERIFY(!url.isEmpty());
    const HttpAnswer download = m_harness.send("GET", QUrl(url));
    QVERIFY(download.finished);
    QCOMPARE(download.status, 200);
    QCOMPARE(download.header("Content-Length"), QByteArray::number(m_archive.size()));
    QCOMPARE(download.body.size(), m_archive.size());
    // A plain comparison in QVERIFY reports a difference without printing the archive; the size
    // was compared before with both numbers shown.
    QVERIFY(download.body == m_archive);
}

// The first two rows name files that do exist in the folder: being there is not enough to be
// served.
void TstDevUpdates::onlyTheReleaseArchiveIsServed_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("another file of the folder") << "/updates/artifacts/release.json";
    QTest::newRow("the signature") << QStringLiteral("/updates/artifacts/%1.minisig").arg(archiveName);
    // %2F is an escaped slash, so the last part decodes to ../other-key/x.minisig.
    QTest::newRow("escaping the folder") << "/updates/artifacts/..%2Fother-key%2Fx.minisig";
    QTest::newRow("no file") << "/updates/artifacts/";
}

void TstDevUpdates::onlyTheReleaseArchiveIsServed() {
    QFETCH(QString, path);
    // The URL is parsed from text to keep %2F as written. setPath() would by default take the
    // percent sign literally and escape it again.
    const HttpAnswer answer = m_harness.send("GET", QUrl(m_harness.baseUrl().toString() + path));
    QVERIFY(answer.finished);
    QCOMPARE(answer.status, 404);
}

// --- The /dev/ switch ------------------------------------------------------

void TstDevUpdates::modeChangesTheAnswer_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("good") << "good";
    QTest::newRow("other-key") << "other-key";
    QTest::newRow("truncated-signature") << "truncated-signature";
    QTest::newRow("unreachable-url") << "unreachable-url";
    QTest::newRow("no-platform") << "no-platform";
    QTest::newRow("relabelled") << "relabelled";
    QTest::newRow("none") << "none";
}

void TstDevUpdates::modeChangesTheAnswer() {
    QFETCH(QString, mode);
    // Read before the switch, while the mode is still good, as the reference for the URLs below.
    const QString goodUrl = linuxEntry().value("url").toString();

    const HttpAnswer switched = setMode(QJsonDocument(QJsonObject{{"mode", mode}}).toJson());
    QCOMPARE(switched.status, 200);
    QCOMPARE(switched.json().value("mode").toString(), mode);

    const HttpAnswer answer = check(QStringLiteral("0.4.3"));
    // Without an offer there is no body, so the checks of the record would have nothing to read.
    if (mode == QLatin1String("none")) {
        QCOMPARE(answer.status, 204);
        return;
    }
    QCOMPARE(answer.status, 200);
    // Relabelled: the 0.4.4 archive and its signature offered as 0.4.5.
    QCOMPARE(answer.json().value("version").toString(),
             mode == QLatin1String("relabelled") ? QStringLiteral("0.4.5") : QStringLiteral("0.4.4"));
    const QJsonObject offered = platforms(answer);
    // The record still names one platform, only not this one, so a client has to look for its own
    // key.
    if (mode == QLatin1String("no-platform")) {
        QVERIFY(!offered.contains("linux-x86_64"));
        QCOMPARE(offered.size(), 1); // still a well-formed record
        return;
    }
    const QJsonObject entry = offered.value("linux-x86_64").toObject();
    const QByteArray signature = entry.value("signature").toString().toUtf8();
    const QUrl url(entry.value("url").toString());

    if (mode == QLatin1String("good") || mode == QLatin1String("relabelled")) {
        QCOMPARE(signature, goodSignature);
        QCOMPARE(url.toString(), goodUrl);
    } else if (mode == QLatin1String("other-key")) {
        QCOMPARE(signature, otherSignature);
        QCOMPARE(url.toString(), goodUrl);
    } else if (mode == QLatin1String("truncated-signature")) {
        // A real prefix: not empty, shorter than the good signature and the same up to where it
        // ends.
        QVERIFY(!signature.isEmpty());
        QVERIFY(signature.size() < goodSignature.size());
        QVERIFY(goodSignature.startsWith(signature));
    } else if (mode == QLatin1String("unreachable-url")) {
        QCOMPARE(signature, goodSignature);
        // Only the port differs from the good URL. It must also not be the server's own, or the
        // download would be answered after all.
        QCOMPARE(url.path(), QUrl(goodUrl).path());
        QCOMPARE(url.port(), int(UpdateRoutes::unreachablePort));
        QVERIFY(url.port() != m_harness.baseUrl().port());
    }
}

// Looks at the switched answer before the first reset, so the later comparison shows a real return
// to the good signature. After "none", the release is offered again without being loaded a second
// time.
void TstDevUpdates::resetRestoresGoodRelease() {
    QCOMPARE(setMode(R"({"mode": "other-key"})").status, 200);
    QCOMPARE(linuxEntry().value("signature").toString().toUtf8(), otherSignature);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);
    QCOMPARE(linuxEntry().value("signature").toString().toUtf8(), goodSignature);

    QCOMPARE(setMode(R"({"mode": "none"})").status, 200);
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset")).status, 200);
    QCOMPARE(check(QStringLiteral("0.4.3")).status, 200);
}

// withOtherKey says whether the loaded release has the second signature. Only the last row goes
// without it.
void TstDevUpdates::badModeRequestsChangeNothing_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("withOtherKey");

    QTest::newRow("unknown mode") << QByteArray(R"({"mode": "bad"})") << 400 << "INVALID_REQUEST" << true;
    QTest::newRow("mode not a string") << QByteArray(R"({"mode": 1})") << 400 << "INVALID_REQUEST" << true;
    // The mode is a valid one; the extra field alone refuses the request.
    QTest::newRow("extra field") << QByteArray(R"({"mode": "none", "x": 1})") << 400 << "INVALID_REQUEST"
                                 << true;
    QTest::newRow("empty object") << QByteArray("{}") << 400 << "INVALID_REQUEST" << true;
    QTest::newRow("not JSON") << QByteArray("none") << 400 << "INVALID_REQUEST" << true;
    // The request is well formed, but the release cannot provide this mode, hence 409 and not 400.
    QTest::newRow("other key without its signature")
        << QByteArray(R"({"mode": "other-key"})") << 409 << "UPDATE_MODE_UNAVAILABLE" << false;
}

void TstDevUpdates::badModeRequestsChangeNothing() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, withOtherKey);

    // Replaces the release of the running server with one from a folder of its own that lacks the
    // second signature.
    if (!withOtherKey) {
        const QString dir = releaseDir(QStringLiteral("single-key"));
        QVERIFY(writeRelease(dir, false));
        QString error;
        QVERIFY2(m_harness.server().setUpdateRelease(dir, &error), qPrintable(error));
    }
    // This mode is neither the initial one nor named by any of the bodies, so a change and a fall
    // back to "good" would both show.
    QCOMPARE(setMode(R"({"mode": "truncated-signature"})").status, 200);

    const HttpAnswer refused = setMode(body);
    QCOMPARE(refused.status, status);
    QCOMPARE(refused.json().value("error").toString(), code);
    QCOMPARE(m_harness.server().updates().mode(), UpdateRelease::Mode::TruncatedSignature);
}

// --- Loading a release folder ----------------------------------------------

void TstDevUpdates::brokenReleaseFolderIsRefused_data() {
    // Each row breaks one thing about the folder. The last column is a piece of text the error
    // must contain, so that the user learns what to repair.
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<bool>("withArchive");
    QTest::addColumn<bool>("withSignature");
    QTest::addColumn<QString>("expectedInError");

    // An empty manifest stands for no release.json at all: the test does not write the file then.
    QTest::newRow("no release.json") << QByteArray() << true << true << "release.json";
    QTest::newRow("not JSON") << QByteArray("version=0.4.4") << true << true << "JSON object";
    QTest::newRow("version not a release version")
        << manifest("0.4.4.0", archiveName) << true << true << "\"version\"";
    QTest::newRow("archive outside the folder")
        << manifest("0.4.4", "../" + archiveName) << true << true << "\"archive\"";
    // The manifest itself is correct; only the archive it names is not written.
    QTest::newRow("archive missing") << manifest("0.4.4", archiveName) << false << true << "missing";
    QTest::newRow("signature missing") << manifest("0.4.4", archiveName) << true << false << ".minisig";
}

void TstDevUpdates::brokenReleaseFolderIsRefused() {
    // This local variable hides the function manifest() for the rest of the test.
    QFETCH(QByteArray, manifest);
    QFETCH(bool, withArchive);
    QFETCH(bool, withSignature);
    QFETCH(QString, expectedInError);

    // A folder beside the served one, so what is broken here does not touch the files the server
    // is using.
    const QString dir = releaseDir(QStringLiteral("broken"));
    QVERIFY(QDir().mkpath(dir));
    if (!manifest.isEmpty())
        QVERIFY(DevServerHarness::writeFile(dir + QStringLiteral("/release.json"), manifest));
    if (withArchive)
        QVERIFY(DevServerHarness::writeFile(dir + u'/' + archiveName, "archive"));
    if (withSignature)
        QVERIFY(
            DevServerHarness::writeFile(dir + u'/' + archiveName + QStringLiteral(".minisig"), "signature"));
    // The escape target exists, so only the check can refuse it.
    QVERIFY(DevServerHarness::writeFile(m_harness.filePath(archiveName), "outside"));

    // The mode is changed first so that the last check covers both: the signature of the other key
    // can only come from the old release in its switched mode.
    QCOMPARE(setMode(R"({"mode": "other-key"})").status, 200);
    QString error;
    QVERIFY(!m_harness.server().setUpdateRelease(dir, &error));
    QVERIFY2(error.contains(expectedInError), qPrintable(error));

    // The release offered before stays, in its mode.
    QCOMPARE(linuxEntry().value("signature").toString().toUtf8(), otherSignature);
}

QTEST_GUILESS_MAIN(TstDevUpdates)
#include "tst_devupdates.moc"
