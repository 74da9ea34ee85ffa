#include "harness/AwaitTask.h"
#include "host/CatalogCommands.h"
#include "host/CommandBus.h"
#include "support/ScriptedHttpServer.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTest>

using namespace quolm;
using namespace quolm::host;
using quolm::test::ScriptedHttpServer;

// read_brand_catalog as the UI layer calls it, against a loopback store.
class TstCatalogCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
    void readBrandCatalog_data();
    void readBrandCatalog();
};

void TstCatalogCommands::readBrandCatalog_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QString>("language"); // empty: no request reaches the store
    QTest::addColumn<QString>("result");   // the catalog text, or the error string

    QTest::newRow("no locale reads English") << "main" << QByteArray("{}") << "en"
                                             << R"({"items":[{"id":7}],"locale":"en"})";
    QTest::newRow("null locale reads English") << "main" << QByteArray(R"({"locale":null})") << "en"
                                               << R"({"items":[{"id":7}],"locale":"en"})";
    QTest::newRow("zh-TW") << "main" << QByteArray(R"({"locale":"zh-TW"})") << "zh-hant"
                           << R"({"items":[{"id":7}],"locale":"zh-TW"})";
    QTest::newRow("captions window") << "voice-captions" << QByteArray("{}") << ""
                                     << "MAIN_WINDOW_REQUIRED";
    QTest::newRow("unknown locale") << "main" << QByteArray(R"({"locale":"de"})") << ""
                                    << "CATALOG_INVALID_LOCALE";
    QTest::newRow("locale not a string")
        << "main" << QByteArray(R"({"locale":5})") << ""
        << argumentError("read_brand_catalog", "locale", "invalid type: a number, expected a string");
}

void TstCatalogCommands::readBrandCatalog() {
    QFETCH(QString, caller);
    QFETCH(QByteArray, args);
    QFETCH(QString, language);
    QFETCH(QString, result);

    ScriptedHttpServer store;
    QVERIFY(store.listen());
    store.setHandler([](const ScriptedHttpServer::Request &) {
        ScriptedHttpServer::Answer answer;
        answer.body = R"([{"id":7}])";
        return answer;
    });
    CommandBus bus;
    registerCatalogCommands(bus, store.baseUrl());

    const CommandResult answer = test::awaitTask(
        bus.invoke(caller, QStringLiteral("read_brand_catalog"), QJsonDocument::fromJson(args).object()));
    QCOMPARE(answer.ok ? answer.value.toString() : answer.error, result);
    QCOMPARE(store.requests().size(), language.isEmpty() ? 0 : 1);
    if (!language.isEmpty())
        QCOMPARE(store.requests()[0].query().queryItemValue("lang"), language);
}

QTEST_GUILESS_MAIN(TstCatalogCommands)
#include "tst_catalogcommands.moc"
