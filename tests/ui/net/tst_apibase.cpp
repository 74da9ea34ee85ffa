#include "common/Failure.h"
#include "ui/net/ApiBase.h"

#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString developmentDefault = QStringLiteral("http://127.0.0.1:8787");

// The origin, or the code of the rule the base breaks.
QString resolveOrCode(const QString &configured) {
    try {
        return ApiBase::resolve(configured, developmentDefault).origin();
    } catch (const Failure &failure) {
        return failure.code();
    }
}

} // namespace

class ApiBaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("https origin") << "https://api.example.com"
                                      << "https://api.example.com";
        QTest::newRow("trailing slash dropped") << "https://api.example.com/"
                                                << "https://api.example.com";
        QTest::newRow("surrounding blanks trimmed") << "  https://api.example.com/ \n"
                                                    << "https://api.example.com";
        QTest::newRow("default port dropped") << "https://api.example.com:443"
                                              << "https://api.example.com";
        QTest::newRow("other port kept") << "https://api.example.com:8443/"
                                         << "https://api.example.com:8443";
        QTest::newRow("empty takes the development default") << ""
                                                             << "http://127.0.0.1:8787";
        QTest::newRow("http localhost with port") << "http://localhost:9000"
                                                  << "http://localhost:9000";
        QTest::newRow("https loopback") << "https://127.0.0.1:8443"
                                        << "https://127.0.0.1:8443";
        QTest::newRow("path") << "https://api.example.com/api"
                              << "CORE_API_PATH_NOT_ALLOWED";
        QTest::newRow("query before path") << "https://api.example.com/api?x=1"
                                           << "CORE_API_QUERY_NOT_ALLOWED";
        QTest::newRow("fragment") << "https://api.example.com/#top"
                                  << "CORE_API_QUERY_NOT_ALLOWED";
        QTest::newRow("credentials") << "https://user:secret@api.example.com"
                                     << "CORE_API_CREDENTIALS_NOT_ALLOWED";
        QTest::newRow("credentials before query") << "https://user@api.example.com/?x"
                                                  << "CORE_API_CREDENTIALS_NOT_ALLOWED";
        QTest::newRow("http elsewhere") << "http://api.example.com"
                                        << "CORE_API_HTTPS_REQUIRED";
        QTest::newRow("http to another loopback address") << "http://127.0.0.2:8787"
                                                          << "CORE_API_HTTPS_REQUIRED";
        QTest::newRow("http to a look-alike host") << "http://localhost.example.com"
                                                   << "CORE_API_HTTPS_REQUIRED";
        QTest::newRow("other scheme") << "ftp://api.example.com"
                                      << "CORE_API_HTTPS_REQUIRED";
        QTest::newRow("not a URL") << "api.example.com"
                                   << "INVALID_CORE_API_URL";
        QTest::newRow("no host") << "https://"
                                 << "INVALID_CORE_API_URL";
        QTest::newRow("bad port") << "https://api.example.com:99999"
                                  << "INVALID_CORE_API_URL";
    }
    void resolve() {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        QCOMPARE(resolveOrCode(configured), expected);
    }

    void socketOrigin_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("https") << "https://api.example.com/"
                               << "wss://api.example.com" << false;
        QTest::newRow("https with port") << "https://api.example.com:8443"
                                         << "wss://api.example.com:8443" << false;
        QTest::newRow("loopback http") << "http://127.0.0.1:8787"
                                       << "ws://127.0.0.1:8787" << true;
        QTest::newRow("loopback https") << "https://localhost"
                                        << "wss://localhost" << true;
    }
    void socketOrigin() {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        QFETCH(bool, loopback);
        const ApiBase base = ApiBase::resolve(configured, developmentDefault);
        QCOMPARE(base.socketOrigin(), expected);
        QCOMPARE(base.isLoopback(), loopback);
    }

    void pathsJoinTheOrigin() {
        const ApiBase base = ApiBase::resolve(QStringLiteral("https://api.example.com/"), developmentDefault);
        QCOMPARE(base.url(QStringLiteral("/api/v1/orders/7/messages?channel=team")),
                 QUrl(QStringLiteral("https://api.example.com/api/v1/orders/7/messages?channel=team")));
    }
};

QTEST_GUILESS_MAIN(ApiBaseTest)
#include "tst_apibase.moc"
