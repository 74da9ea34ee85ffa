/*
 * Checks how EndpointOwner reads a response body and writes it back. Each row pairs raw bytes with
 * the JSON expected after they pass through HttpResponse::readJsonObject, EndpointOwner::fromJson
 * and toJson. A body that is not JSON, or members of the wrong type, must give the default record
 * rather than an error.
 */
#include "ui/net/HttpResponse.h"
#include "ui/voice/EndpointOwner.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quolm::ui;

namespace {

QByteArray compact(const QJsonObject &json) {
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

} // namespace

class TestEndpointOwner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
};

void TestEndpointOwner::reading_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonObject>("expected");

    // Whole objects are compared, so toJson() must write the null takenOverBy rather than leave it
    // out.
    const QJsonObject full{{QStringLiteral("ok"), true},
                           {QStringLiteral("active"), true},
                           {QStringLiteral("action"), QStringLiteral("claim")},
                           {QStringLiteral("userId"), 7},
                           {QStringLiteral("roomKey"), QStringLiteral("order-42")},
                           {QStringLiteral("endpointId"), QStringLiteral("endpoint-1")},
                           {QStringLiteral("endpointType"), QStringLiteral("raruri")},
                           {QStringLiteral("generation"), 3},
                           {QStringLiteral("takenOverBy"), QJsonValue::Null}};
    QTest::newRow("full record") << compact(full) << full;
    // Starts from the inactive record and changes two members. The nested object must come back
    // with endpointType alone, with nothing added.
    QJsonObject takenOver = EndpointOwner::inactiveHeartbeat().toJson();
    takenOver.insert(QStringLiteral("ok"), true);
    takenOver.insert(QStringLiteral("takenOverBy"), QJsonObject{{QStringLiteral("endpointType"), "ops"}});
    QTest::newRow("taken over") << compact(takenOver) << takenOver;
    QTest::newRow("not JSON") << QByteArray("<html>") << EndpointOwner{}.toJson();
    // "true" and 1 are not true, a fraction is no generation, a text is no
    // record: each member that cannot be read stays empty.
    QTest::newRow("wrong types")
        << QByteArray(R"({"ok":"true","active":1,"action":5,"userId":"7","roomKey":4,)"
                      R"("endpointId":null,"endpointType":true,"generation":2.5,"takenOverBy":"browser"})")
        << EndpointOwner{}.toJson();
}

void TestEndpointOwner::reading() {
    QFETCH(QByteArray, body);
    QFETCH(QJsonObject, expected);
    const EndpointOwner owner = EndpointOwner::fromJson(HttpResponse::readJsonObject(body));
    QCOMPARE(owner.toJson(), expected);
    // Reading back what was written must give an equal record, including for rows that fell back
    // to defaults.
    QCOMPARE(EndpointOwner::fromJson(owner.toJson()), owner);
}

QTEST_GUILESS_MAIN(TestEndpointOwner)
#include "tst_endpointowner.moc"
