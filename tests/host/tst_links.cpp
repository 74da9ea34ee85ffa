// The three link commands: which URL texts reach the default browser, in
// which form, and the opener that really starts.

#include "common/Failure.h"
#include "common/WindowLabels.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/HostConfig.h"
#include "host/LinkCommands.h"
#include "platform/linux/XdgUrlLauncher.h"
#include "support/RecordingUrlLauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace quolm;
using namespace quolm::host;

namespace {

enum class Profile { Production, Development };

HostConfig configFor(Profile profile) {
    HostConfig config;
    if (profile == Profile::Production) {
        config.coreApiOrigin = QUrl(QStringLiteral("https://api.example.com"));
        config.stagingCoreApiOrigin = QUrl(QStringLiteral("https://staging-api.example.com"));
        config.websiteOrigin = QUrl(QStringLiteral("https://www.example.com"));
        config.voiceOrigin = QUrl(QStringLiteral("https://voice.example.com"));
    } else {
        const QUrl loopback(QStringLiteral("http://127.0.0.1:8787"));
        config.coreApiOrigin = config.stagingCoreApiOrigin = config.websiteOrigin = config.voiceOrigin =
            loopback;
    }
    return config;
}

struct Fixture {
    HostConfig config;
    test::RecordingUrlLauncher urls;
    CommandBus bus;

    explicit Fixture(Profile profile)
        : config(configFor(profile)) {
        registerLinkCommands(bus, config, &urls);
    }

    CommandResult call(const QString &caller, const QString &command, const QString &url) {
        return test::awaitTask(bus.invoke(caller, command, QJsonObject{{QStringLiteral("url"), url}}));
    }
};

const QString authUrl = QStringLiteral("open_auth_url");
const QString voiceUrl = QStringLiteral("open_voice_url");
const QString brandUrl = QStringLiteral("open_brand_url");
const QString invalidAuth = QStringLiteral("invalid authorization URL");
const QString invalidVoice = QStringLiteral("invalid voice URL");
const QString invalidBrand = QStringLiteral("INVALID_BRAND_URL");

// What a shell would act on: separators, substitutions, quotes, globs.
const QString shellBait = QStringLiteral("?q=a b;echo pwned&x=$(id)`id`'\"|>out*\\ \u00e4#frag");
// The same without white space, as the page commands accept it, and the
// encoded form they open.
const QString shellBaitUnspaced = QStringLiteral("?q=a;echo&x=$(id)`id`'\"|>out*\\\u00e4#frag");
const QString shellBaitEncoded = QStringLiteral("?q=a;echo&x=$(id)%60id%60'%22%7C%3Eout*%5C%C3%A4#frag");

} // namespace

Q_DECLARE_METATYPE(Profile)

class TestLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnlyAcceptedUrls_data();
    void opensOnlyAcceptedUrls();
    void pageUrlsRefuseSpaceAndControls_data();
    void pageUrlsRefuseSpaceAndControls();
    void pageUrlsOpenEncoded_data();
    void pageUrlsOpenEncoded();
    void systemErrorTextPassesThrough_data();
    void systemErrorTextPassesThrough();
    void xdgOpenerGetsTheUrlAsOneArgument();
    void xdgOpenerReportsAStartFailure();
};

void TestLinks::opensOnlyAcceptedUrls_data() {
    QTest::addColumn<Profile>("profile");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::addColumn<QString>("opened"); // the text the browser receives

    const auto prod = Profile::Production;
    const auto dev = Profile::Development;
    const QString main = labels::main;
    const auto accept = [&](const char *name, Profile profile, const QString &caller, const QString &command,
                            const QString &url, const QString &opened) {
        QTest::newRow(name) << profile << caller << command << url << QString() << opened;
    };
    const auto refuse = [&](const char *name, Profile profile, const QString &caller, const QString &command,
                            const QString &url, const QString &error) {
        QTest::newRow(name) << profile << caller << command << url << error << QString();
    };
    const auto sameText = [&](const char *name, Profile profile, const QString &command, const QString &url) {
        accept(name, profile, main, command, url, url);
    };

    // Sign-in pages: a byte prefix, the rest opened untouched.
    sameText("auth: website prefix alone", prod, authUrl,
             QStringLiteral("https://www.example.com/desktop-auth/"));
    accept("auth: website with shell characters", prod, main, authUrl,
           QStringLiteral("https://www.example.com/desktop-auth/start") + shellBaitUnspaced,
           QStringLiteral("https://www.example.com/desktop-auth/start") + shellBaitEncoded);
    refuse("auth: website with shell characters and spaces", prod, main, authUrl,
           QStringLiteral("https://www.example.com/desktop-auth/start") + shellBait, invalidAuth);
    sameText("auth: core API social launch", prod, authUrl,
             QStringLiteral("https://api.example.com/api/v1/auth/social/launch?provider=google"));
    sameText("auth: staging social launch", prod, authUrl,
             QStringLiteral("https://staging-api.example.com/api/v1/auth/social/launch?provider=google"));
    accept("auth: any window may open", prod, labels::voiceControls, authUrl,
           QStringLiteral("https://www.example.com/desktop-auth/x"),
           QStringLiteral("https://www.example.com/desktop-auth/x"));
    refuse("auth: no slash after desktop-auth", prod, main, authUrl,
           QStringLiteral("https://www.example.com/desktop-auth"), invalidAuth);
    refuse("auth: social launch without query", prod, main, authUrl,
           QStringLiteral("https://api.example.com/api/v1/auth/social/launch"), invalidAuth);
    refuse("auth: scheme in capitals", prod, main, authUrl,
           QStringLiteral("HTTPS://www.example.com/desktop-auth/"), invalidAuth);
    refuse("auth: http", prod, main, authUrl, QStringLiteral("http://www.example.com/desktop-auth/"),
           invalidAuth);
    refuse("auth: host in capitals", prod, main, authUrl,
           QStringLiteral("https://WWW.example.com/desktop-auth/"), invalidAuth);
    refuse("auth: explicit port 443", prod, main, authUrl,
           QStringLiteral("https://www.example.com:443/desktop-auth/"), invalidAuth);
    refuse("auth: longer host", prod, main, authUrl,
           QStringLiteral("https://www.example.com.evil.test/desktop-auth/"), invalidAuth);
    refuse("auth: user information", prod, main, authUrl,
           QStringLiteral("https://www.example.com@evil.test/desktop-auth/"), invalidAuth);
    refuse("auth: social launch on the website", prod, main, authUrl,
           QStringLiteral("https://www.example.com/api/v1/auth/social/launch?provider=google"), invalidAuth);
    refuse("auth: leading space", prod, main, authUrl,
           QStringLiteral(" https://www.example.com/desktop-auth/"), invalidAuth);
    refuse("auth: empty", prod, main, authUrl, QString(), invalidAuth);
    refuse("auth: voice lobby", prod, main, authUrl, QStringLiteral("https://www.example.com/voice-lobby/1"),
           invalidAuth);
    sameText("auth: development website", dev, authUrl,
             QStringLiteral("http://127.0.0.1:8787/desktop-auth/?c=1"));
    sameText("auth: development social launch", dev, authUrl,
             QStringLiteral("http://127.0.0.1:8787/api/v1/auth/social/launch?provider=google"));
    refuse("auth: development without port", dev, main, authUrl,
           QStringLiteral("http://127.0.0.1/desktop-auth/"), invalidAuth);
    refuse("auth: development over https", dev, main, authUrl,
           QStringLiteral("https://127.0.0.1:8787/desktop-auth/"), invalidAuth);

    // The browser voice lobby lives on the website.
    accept("voice: lobby", prod, main, voiceUrl,
           QStringLiteral("https://www.example.com/voice-lobby/") + shellBaitUnspaced,
           QStringLiteral("https://www.example.com/voice-lobby/") + shellBaitEncoded);
    refuse("voice: lobby with spaces", prod, main, voiceUrl,
           QStringLiteral("https://www.example.com/voice-lobby/") + shellBait, invalidVoice);
    accept("voice: any window may open", prod, labels::voiceCaptions, voiceUrl,
           QStringLiteral("https://www.example.com/voice-lobby/7"),
           QStringLiteral("https://www.example.com/voice-lobby/7"));
    refuse("voice: core API host", prod, main, voiceUrl,
           QStringLiteral("https://api.example.com/voice-lobby/7"), invalidVoice);
    refuse("voice: voice web host", prod, main, voiceUrl,
           QStringLiteral("https://voice.example.com/voice-lobby/7"), invalidVoice);
    refuse("voice: no slash after voice-lobby", prod, main, voiceUrl,
           QStringLiteral("https://www.example.com/voice-lobby"), invalidVoice);
    refuse("voice: sign-in page", prod, main, voiceUrl,
           QStringLiteral("https://www.example.com/desktop-auth/"), invalidVoice);
    sameText("voice: development lobby", dev, voiceUrl,
             QStringLiteral("http://127.0.0.1:8787/voice-lobby/7"));

    // Store pages: parsed, checked, and opened in normalised form.
    sameText("brand: product page", prod, brandUrl,
             QStringLiteral("https://www.example.com/product/escort?variant=2#reviews"));
    accept("brand: capitals and port 443 normalised", prod, main, brandUrl,
           QStringLiteral("HTTPS://WWW.EXAMPLE.COM:443/Product/A"),
           QStringLiteral("https://www.example.com/Product/A"));
    accept("brand: bare origin gets its path", prod, main, brandUrl,
           QStringLiteral("https://www.example.com"), QStringLiteral("https://www.example.com/"));
    accept("brand: empty user information dropped", prod, main, brandUrl,
           QStringLiteral("https://:@www.example.com/p"), QStringLiteral("https://www.example.com/p"));
    accept("brand: encoded for the browser", prod, main, brandUrl,
           QStringLiteral("https://www.example.com/a b/\u00e4?q=x y"),
           QStringLiteral("https://www.example.com/a%20b/%C3%A4?q=x%20y"));
    refuse("brand: port 8443", prod, main, brandUrl, QStringLiteral("https://www.example.com:8443/p"),
           invalidBrand);
    refuse("brand: user name", prod, main, brandUrl, QStringLiteral("https://user@www.example.com/p"),
           invalidBrand);
    refuse("brand: password only", prod, main, brandUrl, QStringLiteral("https://:secret@www.example.com/p"),
           invalidBrand);
    refuse("brand: sub-domain", prod, main, brandUrl, QStringLiteral("https://shop.www.example.com/p"),
           invalidBrand);
    refuse("brand: parent domain", prod, main, brandUrl, QStringLiteral("https://example.com/p"),
           invalidBrand);
    refuse("brand: host that only begins alike", prod, main, brandUrl,
           QStringLiteral("https://www.example.com.evil.test/p"), invalidBrand);
    refuse("brand: http", prod, main, brandUrl, QStringLiteral("http://www.example.com/p"), invalidBrand);
    refuse("brand: other scheme", prod, main, brandUrl, QStringLiteral("javascript:alert(1)"), invalidBrand);
    refuse("brand: relative", prod, main, brandUrl, QStringLiteral("/product/a"), invalidBrand);
    refuse("brand: not a URL", prod, main, brandUrl, QStringLiteral(" https://www.example.com/"),
           invalidBrand);
    refuse("brand: empty", prod, main, brandUrl, QString(), invalidBrand);
    refuse("brand: from the captions window", prod, labels::voiceCaptions, brandUrl,
           QStringLiteral("https://www.example.com/p"), QStringLiteral("MAIN_WINDOW_REQUIRED"));
    refuse("brand: from the controls window", prod, labels::voiceControls, brandUrl,
           QStringLiteral("https://www.example.com/p"), QStringLiteral("MAIN_WINDOW_REQUIRED"));
    sameText("brand: development store", dev, brandUrl, QStringLiteral("http://127.0.0.1:8787/product/a"));
    refuse("brand: development without port", dev, main, brandUrl,
           QStringLiteral("http://127.0.0.1/product/a"), invalidBrand);
    refuse("brand: development over https", dev, main, brandUrl,
           QStringLiteral("https://127.0.0.1:8787/product/a"), invalidBrand);
}

void TestLinks::opensOnlyAcceptedUrls() {
    QFETCH(Profile, profile);
    QFETCH(QString, caller);
    QFETCH(QString, command);
    QFETCH(QString, url);
    QFETCH(QString, error);
    QFETCH(QString, opened);

    Fixture fixture(profile);
    const CommandResult result = fixture.call(caller, command, url);
    QCOMPARE(result.error, error);
    QCOMPARE(result.ok, error.isEmpty());
    if (result.ok)
        QCOMPARE(result.value, QJsonValue(QJsonValue::Null));
    QCOMPARE(fixture.urls.opened(), error.isEmpty() ? QStringList{opened} : QStringList{});
}

void TestLinks::pageUrlsRefuseSpaceAndControls_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("error");

    const struct {
        const char *name;
        QString text;
    } breaks[] = {
        {"space", QStringLiteral(" ")},
        {"tab", QStringLiteral("\t")},
        {"newline", QStringLiteral("\n")},
        {"carriage return", QStringLiteral("\r")},
        {"NUL", QString(QChar(0))},
        {"start of heading", QStringLiteral("\x01")},
        {"escape", QStringLiteral("\x1b")},
        {"unit separator", QStringLiteral("\x1f")},
        {"DEL", QStringLiteral("\x7f")},
        {"C1 next line", QStringLiteral("\u0085")},
        {"C1 device control", QStringLiteral("\u0090")},
        {"C1 control sequence", QStringLiteral("\u009b")},
        {"no-break space", QStringLiteral("\u00a0")},
        {"line separator", QStringLiteral("\u2028")},
        {"ideographic space", QStringLiteral("\u3000")},
    };
    const struct {
        const char *name;
        QString command;
        QString prefix;
        QString error;
    } pages[] = {
        {"auth", authUrl, QStringLiteral("https://www.example.com/desktop-auth/"), invalidAuth},
        {"voice", voiceUrl, QStringLiteral("https://www.example.com/voice-lobby/"), invalidVoice},
    };
    for (const auto &page : pages) {
        for (const auto &cut : breaks) {
            QTest::addRow("%s: %s in the path", page.name, cut.name)
                << page.command << page.prefix + QStringLiteral("a") + cut.text + QStringLiteral("b")
                << page.error;
            QTest::addRow("%s: %s in the query", page.name, cut.name)
                << page.command << page.prefix + QStringLiteral("?code=AB") + cut.text + QStringLiteral("CD")
                << page.error;
        }
        QTest::addRow("%s: leading space", page.name)
            << page.command << QStringLiteral(" ") + page.prefix << page.error;
        QTest::addRow("%s: trailing space", page.name)
            << page.command << page.prefix + QStringLiteral("?code=ABCD ") << page.error;
        QTest::addRow("%s: trailing newline", page.name)
            << page.command << page.prefix + QStringLiteral("?code=ABCD\n") << page.error;
    }
}

void TestLinks::pageUrlsRefuseSpaceAndControls() {
    QFETCH(QString, command);
    QFETCH(QString, url);
    QFETCH(QString, error);
    Fixture fixture(Profile::Production);
    const CommandResult result = fixture.call(labels::main, command, url);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, error);
    QVERIFY(fixture.urls.opened().isEmpty());
}

void TestLinks::pageUrlsOpenEncoded_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("opened");

    const QString auth = QStringLiteral("https://www.example.com/desktop-auth/");
    const QString voice = QStringLiteral("https://www.example.com/voice-lobby/");
    QTest::newRow("auth: non-ASCII path and query")
        << authUrl << auth + QStringLiteral("\u00fc?code=\u4e2d\u6587")
        << auth + QStringLiteral("%C3%BC?code=%E4%B8%AD%E6%96%87");
    QTest::newRow("auth: characters a URL may not carry literally")
        << authUrl << auth + QStringLiteral("?a=\"<>\\^`{|}")
        << auth + QStringLiteral("?a=%22%3C%3E%5C%5E%60%7B%7C%7D");
    QTest::newRow("auth: escapes kept as they are")
        << authUrl << auth + QStringLiteral("?code=AB%2FCD&next=%2Fhome")
        << auth + QStringLiteral("?code=AB%2FCD&next=%2Fhome");
    QTest::newRow("auth: delimiters kept")
        << authUrl << auth + QStringLiteral("?code=AB-CD&x=1;y=$2,'3'*(4)!#done")
        << auth + QStringLiteral("?code=AB-CD&x=1;y=$2,'3'*(4)!#done");
    QTest::newRow("auth: social launch with non-ASCII state")
        << authUrl << QStringLiteral("https://api.example.com/api/v1/auth/social/launch?state=\u00e9")
        << QStringLiteral("https://api.example.com/api/v1/auth/social/launch?state=%C3%A9");
    QTest::newRow("voice: non-ASCII room")
        << voiceUrl << voice + QStringLiteral("\u30eb\u30fc\u30e0?name=\u00c5")
        << voice + QStringLiteral("%E3%83%AB%E3%83%BC%E3%83%A0?name=%C3%85");
    QTest::newRow("voice: characters a URL may not carry literally")
        << voiceUrl << voice + QStringLiteral("7?a=<b>|`c`")
        << voice + QStringLiteral("7?a=%3Cb%3E%7C%60c%60");
}

void TestLinks::pageUrlsOpenEncoded() {
    QFETCH(QString, command);
    QFETCH(QString, url);
    QFETCH(QString, opened);
    Fixture fixture(Profile::Production);
    const CommandResult result = fixture.call(labels::main, command, url);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(fixture.urls.opened(), QStringList{opened});
}

void TestLinks::systemErrorTextPassesThrough_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("url");
    QTest::newRow("auth") << authUrl << QStringLiteral("https://www.example.com/desktop-auth/");
    QTest::newRow("voice") << voiceUrl << QStringLiteral("https://www.example.com/voice-lobby/1");
    QTest::newRow("brand") << brandUrl << QStringLiteral("https://www.example.com/p");
}

void TestLinks::systemErrorTextPassesThrough() {
    QFETCH(QString, command);
    QFETCH(QString, url);
    Fixture fixture(Profile::Production);
    fixture.urls.failWith(QStringLiteral("execv: Permission denied"));
    const CommandResult result = fixture.call(labels::main, command, url);
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("execv: Permission denied"));
}

void TestLinks::xdgOpenerGetsTheUrlAsOneArgument() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString received = dir.filePath(QStringLiteral("received"));
    const QString opener = dir.filePath(QStringLiteral("opener"));
    QFile script(opener);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Each argument NUL-terminated; renamed into place so the file is
    // complete when it appears.
    script.write(
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" \"" +
        QFile::encodeName(received) + "\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Would leave a file behind if anything handed the text to a shell.
    const QString injected = dir.filePath(QStringLiteral("injected"));
    const QString url =
        QStringLiteral("https://www.example.com/desktop-auth/?a=1;touch %1&b=$(touch %1)`touch %1`")
            .arg(injected) +
        shellBait;

    platform::XdgUrlLauncher launcher(opener);
    launcher.open(url);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 20000);
    QFile output(received);
    QVERIFY(output.open(QIODevice::ReadOnly));
    QCOMPARE(output.readAll(), url.toUtf8() + '\0');
    QVERIFY(!QFile::exists(injected));
}

void TestLinks::xdgOpenerReportsAStartFailure() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    platform::XdgUrlLauncher launcher(dir.filePath(QStringLiteral("no-such-opener")));
    try {
        launcher.open(QStringLiteral("https://www.example.com/desktop-auth/"));
        QFAIL("a missing opener was reported as started");
    } catch (const Failure &failure) {
        QVERIFY2(failure.code().contains(QString::fromLocal8Bit(std::strerror(ENOENT))),
                 qPrintable(failure.code()));
    }
}

QTEST_GUILESS_MAIN(TestLinks)
#include "tst_links.moc"
