#include "common/Failure.h"
#include "native/updater/MinisignSecretKey.h"
#include "native/updater/ReleaseComment.h"
#include "native/updater/ReleaseRecord.h"
#include "native/updater/SemanticVersion.h"
#include "native/updater/UpdateEndpoint.h"
#include "native/updater/UpdateKeyPolicy.h"
#include "support/FailureOf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <optional>

using namespace quolm;
using namespace quolm::updater;

namespace {

const QString endpointTemplate = QStringLiteral(
    "https://api.quolm.test/api/v1/desktop/updates/raruri/{{target}}/{{arch}}/{{current_version}}");
const QUrl developmentOrigin(QStringLiteral("http://127.0.0.1:8787"));
const QString signatureText = QStringLiteral("untrusted comment: a\nRUS...\ntrusted comment: b\nAAA...\n");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject download(const QString &url) {
    return {{"url", url}, {"signature", signatureText}};
}

QJsonObject record(const QJsonObject &extra) {
    QJsonObject result{{"version", "0.5.0"}, {"notes", "Faster start"}, {"pub_date", "2026-12-01T10:00:00Z"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

} // namespace

class TstUpdateRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: lower < higher, by semantic-versioning precedence.
    void versionOrder_data() {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("higher");
        QTest::newRow("patch") << "0.4.3"
                               << "0.4.4";
        QTest::newRow("minor beats patch") << "0.4.9"
                                           << "0.5.0";
        QTest::newRow("major beats minor") << "0.99.99"
                                           << "1.0.0";
        QTest::newRow("numeric, not text") << "0.4.9"
                                           << "0.4.10";
        QTest::newRow("pre-release before its release") << "0.5.0-rc.1"
                                                        << "0.5.0";
        QTest::newRow("pre-release after the previous release") << "0.4.3"
                                                                << "0.5.0-alpha";
        QTest::newRow("numeric identifiers numerically") << "1.0.0-rc.2"
                                                         << "1.0.0-rc.10";
        QTest::newRow("numeric below alphanumeric") << "1.0.0-1"
                                                    << "1.0.0-alpha";
        QTest::newRow("alphanumeric in ASCII order") << "1.0.0-alpha"
                                                     << "1.0.0-beta";
        QTest::newRow("shorter identifier list first") << "1.0.0-alpha"
                                                       << "1.0.0-alpha.1";
        QTest::newRow("huge numbers") << "18446744073709551614.0.0"
                                      << "18446744073709551615.0.0";
    }

    void versionOrder() {
        QFETCH(QString, lower);
        QFETCH(QString, higher);
        const auto low = SemanticVersion::parse(lower);
        const auto high = SemanticVersion::parse(higher);
        QVERIFY(low < high);
        QVERIFY(high > low);
        QVERIFY(SemanticVersion::isNewer(high, low));
        QVERIFY(!SemanticVersion::isNewer(low, high));
        QVERIFY(!SemanticVersion::isNewer(high, high));
    }

    void buildMetadataDoesNotCount() {
        const auto plain = SemanticVersion::parse(QStringLiteral("0.5.0"));
        const auto built = SemanticVersion::parse(QStringLiteral("0.5.0+build.7"));
        QVERIFY(plain == built);
        QVERIFY(!SemanticVersion::isNewer(built, plain));
        QCOMPARE(SemanticVersion::parse(QStringLiteral("1.2.3-rc.1+x.y")).toString(),
                 QStringLiteral("1.2.3-rc.1+x.y"));
    }

    void invalidVersionIsRefused_data() {
        QTest::addColumn<QString>("text");
        for (const char *text : {"", "0.4", "0.4.3.0", "v0.4.3", "0.4.x", "00.4.3", "0.04.3", "0.4.3-",
                                 "0.4.3-rc..1", "0.4.3-rc.01", "0.4.3+", "0.4.3+a+b", "0.4.3-ü", " 0.4.3",
                                 "-1.0.0", "18446744073709551616.0.0"})
            QTest::newRow(text) << QString::fromUtf8(text);
        // The text names a folder of the bundle: 64 characters at most.
        QTest::newRow("65 characters") << QStringLiteral("1.0.0-") + QString(59, u'a');
    }

    void invalidVersionIsRefused() {
        QFETCH(QString, text);
        QCOMPARE(test::failureOf([&] { SemanticVersion::parse(text); }),
                 QStringLiteral("UPDATE_VERSION_INVALID"));
    }

    void recordIsRead_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("url");
        QTest::newRow("direct") << json(record(download("https://dl.quolm.test/0.5.0.tar.gz")))
                                << "https://dl.quolm.test/0.5.0.tar.gz";
        QTest::newRow("platforms")
            << json(record({{"platforms",
                             QJsonObject{{"windows-x86_64", download("https://dl.quolm.test/setup.exe")},
                                         {"linux-aarch64", download("https://dl.quolm.test/arm.tar.gz")},
                                         {"linux-x86_64", download("https://dl.quolm.test/x64.tar.gz")}}}}))
            << "https://dl.quolm.test/x64.tar.gz";
        // The platform entry wins over top-level members.
        QJsonObject both = record(download("https://dl.quolm.test/top.tar.gz"));
        both.insert("platforms", QJsonObject{{"linux-x86_64", download("https://dl.quolm.test/x64.tar.gz")}});
        QTest::newRow("platforms beside direct") << json(both) << "https://dl.quolm.test/x64.tar.gz";
    }

    void recordIsRead() {
        QFETCH(QByteArray, body);
        QFETCH(QString, url);
        const auto release = ReleaseRecord::parse(body, QStringLiteral("linux"), QStringLiteral("x86_64"));
        QCOMPARE(release.version().toString(), QStringLiteral("0.5.0"));
        QCOMPARE(release.notes(), QStringLiteral("Faster start"));
        QCOMPARE(release.pubDate(), QStringLiteral("2026-12-01T10:00:00Z"));
        QCOMPARE(release.url(), QUrl(url));
        QCOMPARE(release.signature(), signatureText);
    }

    void optionalMembersMayBeAbsent() {
        const QJsonObject minimal{
            {"version", "0.5.0"}, {"url", "https://dl.quolm.test/a"}, {"signature", "s"}};
        const auto release =
            ReleaseRecord::parse(json(minimal), QStringLiteral("linux"), QStringLiteral("x86_64"));
        QVERIFY(release.notes().isEmpty());
        QVERIFY(release.pubDate().isEmpty());
    }

    void badRecordIsRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        const QString invalid = QStringLiteral("UPDATE_RECORD_INVALID");
        const QString missing = QStringLiteral("UPDATE_PLATFORM_MISSING");
        const QJsonObject good = download("https://dl.quolm.test/a.tar.gz");
        const auto without = [&](QJsonObject object, const char *name) {
            object.remove(name);
            return object;
        };
        const auto with = [&](QJsonObject object, const char *name, const QJsonValue &value) {
            object.insert(name, value);
            return object;
        };

        QTest::newRow("not JSON") << QByteArray("<html>") << invalid;
        QTest::newRow("array") << QByteArray("[]") << invalid;
        QTest::newRow("empty body") << QByteArray() << invalid;
        QTest::newRow("version missing") << json(without(record(good), "version")) << invalid;
        QTest::newRow("version a number") << json(with(record(good), "version", 5)) << invalid;
        QTest::newRow("version not semantic") << json(with(record(good), "version", "five")) << invalid;
        QTest::newRow("notes not text") << json(with(record(good), "notes", QJsonObject{})) << invalid;
        QTest::newRow("pub_date not text") << json(with(record(good), "pub_date", 1)) << invalid;
        QTest::newRow("url missing") << json(record(without(good, "url"))) << invalid;
        QTest::newRow("url a number") << json(record(with(good, "url", 1))) << invalid;
        QTest::newRow("url empty") << json(record(with(good, "url", ""))) << invalid;
        QTest::newRow("url relative") << json(record(with(good, "url", "/a.tar.gz"))) << invalid;
        QTest::newRow("signature missing") << json(record(without(good, "signature"))) << invalid;
        QTest::newRow("signature an object")
            << json(record(with(good, "signature", QJsonObject{}))) << invalid;
        QTest::newRow("platform missing")
            << json(record({{"platforms", QJsonObject{{"windows-x86_64", good}, {"linux-aarch64", good}}}}))
            << missing;
        QTest::newRow("platform entry not an object")
            << json(record({{"platforms", QJsonObject{{"linux-x86_64", "https://dl.quolm.test/a"}}}}))
            << missing;
        QTest::newRow("platforms empty beside direct url")
            << json(with(record(good), "platforms", QJsonObject{})) << missing;
        QTest::newRow("platforms not an object") << json(record({{"platforms", QJsonArray{}}})) << invalid;
        QTest::newRow("platform entry without signature")
            << json(record({{"platforms", QJsonObject{{"linux-x86_64", without(good, "signature")}}}}))
            << invalid;
    }

    void badRecordIsRefused() {
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QCOMPARE(test::failureOf(
                     [&] { ReleaseRecord::parse(body, QStringLiteral("linux"), QStringLiteral("x86_64")); }),
                 code);
    }

    void checkUrlFillsTheTemplate() {
        const UpdateEndpoint endpoint(endpointTemplate, developmentOrigin);
        const QUrl url =
            endpoint.checkUrl(QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral("0.4.3"));
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://api.quolm.test/api/v1/desktop/updates/raruri/linux/x86_64/0.4.3"));
        QCOMPARE(
            endpoint.checkUrl(QStringLiteral("windows"), QStringLiteral("x86_64"), QStringLiteral("0.4.3"))
                .path(),
            QStringLiteral("/api/v1/desktop/updates/raruri/windows/x86_64/0.4.3"));
    }

    // A value cannot reach another path segment, the query or the host.
    void checkUrlEncodesValues() {
        const UpdateEndpoint endpoint(endpointTemplate, developmentOrigin);
        const QUrl url = endpoint.checkUrl(QStringLiteral("linux"), QStringLiteral("x86_64"),
                                           QStringLiteral("1.0.0-rc/../../x?y=1#z"));
        QCOMPARE(url.host(), QStringLiteral("api.quolm.test"));
        QVERIFY(!url.hasQuery());
        QVERIFY(!url.hasFragment());
        QCOMPARE(url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://api.quolm.test/api/v1/desktop/updates/raruri/linux/x86_64/"
                                "1.0.0-rc%2F..%2F..%2Fx%3Fy%3D1%23z"));
    }

    void currentPlatformIsNamed() {
        QVERIFY(QStringList({"linux", "windows", "darwin"}).contains(UpdateEndpoint::currentTarget()));
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
        QCOMPARE(UpdateEndpoint::currentTarget(), QStringLiteral("linux"));
        QCOMPARE(UpdateEndpoint::currentArch(), QStringLiteral("x86_64"));
#endif
    }

    void httpsRule_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("allowed");
        const QString dev = QStringLiteral("http://127.0.0.1:8787");
        QTest::newRow("https") << "https://api.quolm.test/a" << dev << true;
        QTest::newRow("https on loopback") << "https://127.0.0.1:9999/a" << dev << true;
        QTest::newRow("http elsewhere") << "http://api.quolm.test/a" << dev << false;
        QTest::newRow("development origin") << "http://127.0.0.1:8787/api/v1/x" << dev << true;
        QTest::newRow("other loopback port") << "http://127.0.0.1:8788/a" << dev << false;
        QTest::newRow("other loopback address") << "http://127.0.0.2:8787/a" << dev << false;
        QTest::newRow("localhost is not 127.0.0.1") << "http://localhost:8787/a" << dev << false;
        QTest::newRow("localhost origin") << "http://LOCALHOST:8787/a"
                                          << "http://localhost:8787" << true;
        QTest::newRow("default port against explicit") << "http://127.0.0.1/a" << dev << false;
        QTest::newRow("non-loopback origin admits nothing") << "http://api.quolm.test/a"
                                                            << "http://api.quolm.test" << false;
        QTest::newRow("no development origin") << "http://127.0.0.1:8787/a" << QString() << false;
        QTest::newRow("user info smuggled") << "http://127.0.0.1:8787@evil.test/a" << dev << false;
        QTest::newRow("file scheme") << "file:///tmp/x.tar.gz" << dev << false;
        QTest::newRow("https without host") << "https:///a" << dev << false;
    }

    void httpsRule() {
        QFETCH(QString, url);
        QFETCH(QString, origin);
        QFETCH(bool, allowed);
        QCOMPARE(UpdateEndpoint::isAllowed(QUrl(url), QUrl(origin)), allowed);
        QCOMPARE(test::failureOf([&] { UpdateEndpoint::requireAllowed(QUrl(url), QUrl(origin)); }),
                 allowed ? std::nullopt : std::optional(QStringLiteral("UPDATE_HTTPS_REQUIRED")));
    }

    void checkUrlFollowsTheHttpsRule_data() {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("code");
        const QString path =
            QStringLiteral("/api/v1/desktop/updates/raruri/{{target}}/{{arch}}/{{current_version}}");
        QTest::newRow("development origin") << "http://127.0.0.1:8787" + path << QString();
        QTest::newRow("plain http") << "http://api.quolm.test" + path << "UPDATE_HTTPS_REQUIRED";
        QTest::newRow("other loopback port") << "http://127.0.0.1:9000" + path << "UPDATE_HTTPS_REQUIRED";
        QTest::newRow("no origin") << path << "UPDATE_ENDPOINT_INVALID";
    }

    void checkUrlFollowsTheHttpsRule() {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, code);
        const UpdateEndpoint endpoint(urlTemplate, developmentOrigin);
        const auto failure = test::failureOf([&] {
            endpoint.checkUrl(QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral("0.4.3"));
        });
        QCOMPARE(failure, code.isEmpty() ? std::nullopt : std::optional(code));
    }
    void releaseCommentNamesVersionAndFile_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("file");
        QTest::newRow("as the signing tool writes it")
            << ReleaseComment::compose(QStringLiteral("0.4.4"), QStringLiteral("a-0.4.4.tar.gz"), 1797270000)
            << "0.4.4"
            << "a-0.4.4.tar.gz";
        QTest::newRow("tab-separated, in another order")
            << "file:a.tar.gz\ttimestamp:1\tversion:1.0.0-rc.1+b.2"
            << "1.0.0-rc.1+b.2"
            << "a.tar.gz";
        QTest::newRow("other tokens around") << "signed-by:ci version:0.4.4  file:a.tar.gz note:x"
                                             << "0.4.4"
                                             << "a.tar.gz";
    }

    void releaseCommentNamesVersionAndFile() {
        QFETCH(QString, comment);
        QFETCH(QString, version);
        QFETCH(QString, file);
        const ReleaseComment parsed = ReleaseComment::parse(comment);
        QCOMPARE(parsed.version(), version);
        QCOMPARE(parsed.fileName(), file);
        QCOMPARE(test::failureOf([&] { ReleaseComment::requireRelease(comment, version, file); }),
                 std::optional<QString>());
    }

    void releaseCommentThatDoesNotBindIsRefused_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("file");
        QTest::newRow("minisign's default: no version") << "timestamp:1\tfile:a.tar.gz"
                                                        << "0.4.4"
                                                        << "a.tar.gz";
        QTest::newRow("no file") << "version:0.4.4"
                                 << "0.4.4"
                                 << "a.tar.gz";
        QTest::newRow("empty version") << "version: file:a.tar.gz"
                                       << "0.4.4"
                                       << "a.tar.gz";
        QTest::newRow("empty comment") << ""
                                       << "0.4.4"
                                       << "a.tar.gz";
        QTest::newRow("version twice") << "version:0.4.4 file:a.tar.gz version:0.4.5"
                                       << "0.4.4"
                                       << "a.tar.gz";
        QTest::newRow("file twice") << "version:0.4.4 file:a.tar.gz file:b.tar.gz"
                                    << "0.4.4"
                                    << "a.tar.gz";
        QTest::newRow("older version") << "version:0.4.3 file:a.tar.gz"
                                       << "0.4.4"
                                       << "a.tar.gz";
        QTest::newRow("same precedence, other build") << "version:0.4.4+b.1 file:a.tar.gz"
                                                      << "0.4.4+b.2"
                                                      << "a.tar.gz";
        QTest::newRow("other file") << "version:0.4.4 file:b.tar.gz"
                                    << "0.4.4"
                                    << "a.tar.gz";
        QTest::newRow("file name as a prefix") << "version:0.4.4 file:a.tar.gz.sig"
                                               << "0.4.4"
                                               << "a.tar.gz";
        QTest::newRow("names glued into one token") << "version:0.4.4file:a.tar.gz"
                                                    << "0.4.4"
                                                    << "a.tar.gz";
    }

    void releaseCommentThatDoesNotBindIsRefused() {
        QFETCH(QString, comment);
        QFETCH(QString, version);
        QFETCH(QString, file);
        QCOMPARE(test::failureOf([&] { ReleaseComment::requireRelease(comment, version, file); }),
                 QStringLiteral("UPDATE_RELEASE_MISMATCH"));
    }

    void releaseCommentIsNotComposedFromWhatItCannotHold() {
        for (const auto &[version, file] : {std::pair{QStringLiteral("0.4.4"), QStringLiteral("a b.tar.gz")},
                                            std::pair{QStringLiteral("0.4.4"), QString()},
                                            std::pair{QStringLiteral("0.4 .4"), QStringLiteral("a.tar.gz")},
                                            std::pair{QStringLiteral("0.4.4"), QStringLiteral("a\tb")}})
            QCOMPARE(test::failureOf([&] { ReleaseComment::compose(version, file, 1); }),
                     QStringLiteral("UPDATE_RELEASE_INVALID"));
    }

    void developmentKeyIsTrustedOnlyWithALoopbackOrigin_data() {
        QTest::addColumn<bool>("developmentKey");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("refused");
        QTest::newRow("IPv4 loopback") << true << "http://127.0.0.1:8787" << false;
        QTest::newRow("elsewhere in 127/8") << true << "http://127.4.5.6:8787" << false;
        QTest::newRow("localhost over https") << true << "https://localhost" << false;
        QTest::newRow("IPv6 loopback") << true << "http://[::1]:8787" << false;
        QTest::newRow("production origin") << true << "https://api.example.com" << true;
        QTest::newRow("private network") << true << "http://10.0.0.5:8787" << true;
        QTest::newRow("looks like loopback") << true << "https://127.0.0.1.example.com" << true;
        QTest::newRow("no origin") << true << "" << true;
        QTest::newRow("own key, production origin") << false << "https://api.example.com" << false;
    }

    void developmentKeyIsTrustedOnlyWithALoopbackOrigin() {
        QFETCH(bool, developmentKey);
        QFETCH(QString, origin);
        QFETCH(bool, refused);
        const QString development =
            QString::fromUtf8(MinisignSecretKey::generate().publicKey().configuredForm());
        const QString key =
            developmentKey ? development
                           : QString::fromUtf8(MinisignSecretKey::generate().publicKey().configuredForm());
        QCOMPARE(!UpdateKeyPolicy::refusal(key, development, QUrl(origin)).isEmpty(), refused);
    }
};

QTEST_GUILESS_MAIN(TstUpdateRecord)
#include "tst_updaterecord.moc"
