#include "ui/core/ApiBase.h"
#include "ui/core/OriginAllowList.h"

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
