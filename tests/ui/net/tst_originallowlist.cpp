#include "ui/net/ApiBase.h"
#include "ui/net/OriginAllowList.h"

#include <QTest>

using namespace quolm::ui;

class OriginAllowListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decides_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("request");
        QTest::addColumn<bool>("socket");
        // Requests and sockets are asked separately: the voice host is a
        // socket-only place, the core API takes both.
        QTest::newRow("core API") << "https://api.example.com/api/v1/client/orders" << true << false;
        QTest::newRow("core API explicit default port")
            << "https://api.example.com:443/health" << true << false;
        QTest::newRow("core API other port") << "https://api.example.com:8443/health" << false << false;
        QTest::newRow("core API over http") << "http://api.example.com/health" << false << false;
        QTest::newRow("core API socket") << "wss://api.example.com/api/v1/realtime?ticket=t" << false << true;
        QTest::newRow("core API plain socket") << "ws://api.example.com/api/v1/realtime" << false << false;
        QTest::newRow("look-alike host") << "https://api.example.com.evil.test/" << false << false;
        QTest::newRow("credentials naming the API") << "https://api.example.com@evil.test/" << false << false;
        QTest::newRow("website") << "https://www.example.com/" << false << false;
        QTest::newRow("voice host socket")
            << "wss://voice.example.com/quolm-captions/api/v1/captions" << false << true;
        QTest::newRow("voice host request") << "https://voice.example.com/" << false << false;
        QTest::newRow("audio kit sub-domain") << "https://sig.trtc.example.net/x" << true << false;
        QTest::newRow("audio kit deep sub-domain socket") << "wss://a.b.trtc.example.net/" << false << true;
        QTest::newRow("audio kit wildcard excludes the domain")
            << "https://trtc.example.net/" << false << false;
        QTest::newRow("audio kit suffix look-alike") << "https://eviltrtc.example.net/" << false << false;
        QTest::newRow("audio kit with port") << "https://report.example.org:8443/log" << true << false;
        QTest::newRow("audio kit port is exact") << "https://report.example.org/log" << false << false;
        QTest::newRow("audio kit over http") << "http://sig.trtc.example.net/" << false << false;
    }
    void decides() {
        QFETCH(QString, url);
        QFETCH(bool, request);
        QFETCH(bool, socket);
        const ApiBase base = ApiBase::resolve(QStringLiteral("https://api.example.com"), {});
        const OriginAllowList allowList(base, QUrl(QStringLiteral("https://voice.example.com")),
                                        {QStringLiteral("*.trtc.example.net"),
                                         QStringLiteral("report.example.org:8443"), QStringLiteral("*.")});
        QCOMPARE(allowList.allowsRequest(QUrl(url)), request);
        QCOMPARE(allowList.allowsSocket(QUrl(url)), socket);
    }

    void sameOrigin_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("other path and query") << "https://api.example.com/a"
                                              << "https://api.example.com/b?c=d" << true;
        QTest::newRow("default port spelt out") << "https://api.example.com/"
                                                << "https://api.example.com:443/x" << true;
        QTest::newRow("host case") << "https://API.example.com/"
                                   << "https://api.example.com/" << true;
        QTest::newRow("other scheme") << "https://api.example.com/"
                                      << "http://api.example.com/" << false;
        QTest::newRow("same port number, other scheme") << "http://127.0.0.1:8787/"
                                                        << "https://127.0.0.1:8787/" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8787/"
                                    << "http://127.0.0.1:8788/" << false;
        QTest::newRow("other host") << "https://api.example.com/"
                                    << "https://www.example.com/" << false;
        QTest::newRow("sub-domain") << "https://example.com/"
                                    << "https://api.example.com/" << false;
    }
    void sameOrigin() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(OriginAllowList::sameOrigin(QUrl(first), QUrl(second)), same);
        QCOMPARE(OriginAllowList::sameOrigin(QUrl(second), QUrl(first)), same);
    }

    void loopbackDevelopmentProfile() {
        const ApiBase base = ApiBase::resolve({}, QStringLiteral("http://127.0.0.1:8787"));
        const OriginAllowList allowList(base, QUrl(QStringLiteral("http://127.0.0.1:8787")), {});
        QVERIFY(allowList.allowsRequest(QUrl(QStringLiteral("http://127.0.0.1:8787/api/v1/auth/refresh"))));
        QVERIFY(allowList.allowsSocket(QUrl(QStringLiteral("ws://127.0.0.1:8787/api/v1/realtime"))));
        QVERIFY(!allowList.allowsRequest(QUrl(QStringLiteral("http://127.0.0.1:9999/"))));
        QVERIFY(!allowList.allowsRequest(QUrl(QStringLiteral("http://localhost:8787/"))));
    }
};

QTEST_GUILESS_MAIN(OriginAllowListTest)
#include "tst_originallowlist.moc"
