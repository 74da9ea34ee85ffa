// The one rule for a page of the website: which texts are on the configured
// origin, which are URLs elsewhere and which are no URL at all, and the form
// an accepted URL is handed on in.

#include "common/WebsiteUrl.h"

#include <QTest>

using namespace quolm;
using Verdict = WebsiteUrl::Verdict;

Q_DECLARE_METATYPE(quolm::WebsiteUrl::Verdict)

class TestWebsiteUrl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void judgesAgainstTheOrigin_data();
    void judgesAgainstTheOrigin();
};

void TestWebsiteUrl::judgesAgainstTheOrigin_data() {
    QTest::addColumn<QString>("origin");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("normalised"); // for an accepted text

    const QString prod = QStringLiteral("https://www.example.com");
    const QString dev = QStringLiteral("http://127.0.0.1:8787");
    const auto accept = [](const char *name, const QString &origin, const QString &text,
                           const QString &normalised) {
        QTest::newRow(name) << origin << text << Verdict::OnWebsite << normalised;
    };
    const auto refuse = [](const char *name, const QString &origin, const QString &text, Verdict verdict) {
        QTest::newRow(name) << origin << text << verdict << QString();
    };

    accept("product page as it is", prod, QStringLiteral("https://www.example.com/product/a/?x=1#reviews"),
           QStringLiteral("https://www.example.com/product/a/?x=1#reviews"));
    accept("query kept byte for byte", prod, QStringLiteral("https://www.example.com/p?b=%2F&a=x+y&a=2"),
           QStringLiteral("https://www.example.com/p?b=%2F&a=x+y&a=2"));
    accept("capitals and port 443", prod, QStringLiteral("HTTPS://WWW.Example.COM:443/Product"),
           QStringLiteral("https://www.example.com/Product"));
    accept("bare origin gets its path", prod, prod, QStringLiteral("https://www.example.com/"));
    accept("empty user information dropped", prod, QStringLiteral("https://:@www.example.com/p"),
           QStringLiteral("https://www.example.com/p"));
    accept("encoded for the browser", prod, QStringLiteral("https://www.example.com/a b/\u00e4?q=x y"),
           QStringLiteral("https://www.example.com/a%20b/%C3%A4?q=x%20y"));
    accept("origin written with its default port", QStringLiteral("https://www.example.com:443"),
           QStringLiteral("https://www.example.com/p"), QStringLiteral("https://www.example.com/p"));

    refuse("other port", prod, QStringLiteral("https://www.example.com:8443/p"), Verdict::OffWebsite);
    refuse("user name", prod, QStringLiteral("https://user@www.example.com/p"), Verdict::OffWebsite);
    refuse("password only", prod, QStringLiteral("https://:secret@www.example.com/p"), Verdict::OffWebsite);
    refuse("sub-domain", prod, QStringLiteral("https://shop.www.example.com/p"), Verdict::OffWebsite);
    refuse("parent domain", prod, QStringLiteral("https://example.com/p"), Verdict::OffWebsite);
    refuse("host that only begins alike", prod, QStringLiteral("https://www.example.com.evil.test/p"),
           Verdict::OffWebsite);
    refuse("website as user name of another host", prod, QStringLiteral("https://www.example.com@evil.test/"),
           Verdict::OffWebsite);
    refuse("http", prod, QStringLiteral("http://www.example.com/p"), Verdict::OffWebsite);
    refuse("http on port 443", prod, QStringLiteral("http://www.example.com:443/p"), Verdict::OffWebsite);
    refuse("script scheme", prod, QStringLiteral("javascript:alert(1)"), Verdict::OffWebsite);
    refuse("mail scheme", prod, QStringLiteral("mailto:shop@www.example.com"), Verdict::OffWebsite);

    refuse("empty", prod, QString(), Verdict::NotAUrl);
    refuse("blank", prod, QStringLiteral("   "), Verdict::NotAUrl);
    refuse("relative path", prod, QStringLiteral("/product/a"), Verdict::NotAUrl);
    refuse("leading space", prod, QStringLiteral(" https://www.example.com/"), Verdict::NotAUrl);
    refuse("port out of range", prod, QStringLiteral("https://www.example.com:99999/"), Verdict::NotAUrl);
    refuse("port that is no number", prod, QStringLiteral("https://www.example.com:44x/"), Verdict::NotAUrl);
    refuse("unclosed address", prod, QStringLiteral("https://[::1/"), Verdict::NotAUrl);

    accept("development store", dev, QStringLiteral("http://127.0.0.1:8787/product/a"),
           QStringLiteral("http://127.0.0.1:8787/product/a"));
    refuse("development without port", dev, QStringLiteral("http://127.0.0.1/product/a"),
           Verdict::OffWebsite);
    refuse("development over https", dev, QStringLiteral("https://127.0.0.1:8787/product/a"),
           Verdict::OffWebsite);
    refuse("development by name", dev, QStringLiteral("http://localhost:8787/product/a"),
           Verdict::OffWebsite);
}

void TestWebsiteUrl::judgesAgainstTheOrigin() {
    QFETCH(QString, origin);
    QFETCH(QString, text);
    QFETCH(Verdict, verdict);
    QFETCH(QString, normalised);

    const WebsiteUrl website{QUrl(origin)};
    const WebsiteUrl::Reading reading = website.read(text);
    QCOMPARE(reading.verdict, verdict);
    QCOMPARE(website.accepts(text), verdict == Verdict::OnWebsite);
    const std::optional<QString> handedOn = website.normalised(text);
    QCOMPARE(handedOn.has_value(), verdict == Verdict::OnWebsite);
    if (handedOn) {
        QCOMPARE(*handedOn, normalised);
        QCOMPARE(WebsiteUrl::text(reading.url), normalised);
        // What the browser parses back is checked again the same way.
        QCOMPARE(website.normalised(*handedOn), handedOn);
    }
}

QTEST_GUILESS_MAIN(TestWebsiteUrl)
#include "tst_websiteurl.moc"
