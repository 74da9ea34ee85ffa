/*
 * Checks how voice credentials are read from a JSON object. Each data row pairs a JSON text with
 * the expected result, and the test parses the text and compares. Ids may be texts or whole
 * numbers, while a missing, empty or unfit field gives no credentials at all.
 */
#include "ui/voice/VoiceCredentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace quolm::ui;

class TestVoiceCredentials : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data();
    void fromJson();
};

void TestVoiceCredentials::fromJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<VoiceCredentials>>("expected");
    // Shared by both accepted rows, so the number 1400000001 and the text "1400000001" must read
    // as the same id.
    const std::optional<VoiceCredentials> read = VoiceCredentials{"1400000001", "7", "eJw-sig", "order-42"};
    QTest::newRow("texts") << QByteArray(R"({"sdkAppId":"1400000001","userId":"7","userSig":"eJw-sig",)"
                                         R"("strRoomId":"order-42"})")
                           << read;
    // The unknown "extra" field must be ignored.
    QTest::newRow("numeric ids") << QByteArray(R"({"sdkAppId":1400000001,"userId":7,"userSig":"eJw-sig",)"
                                               R"("strRoomId":"order-42","extra":true})")
                                 << read;
    QTest::newRow("missing signature")
        << QByteArray(R"({"sdkAppId":1400000001,"userId":7,"strRoomId":"order-42"})")
        << std::optional<VoiceCredentials>();
    QTest::newRow("empty room") << QByteArray(R"({"sdkAppId":1,"userId":7,"userSig":"s","strRoomId":""})")
                                << std::optional<VoiceCredentials>();
    // An id of 7.5 is refused, not rounded to 7.
    QTest::newRow("fractional user id")
        << QByteArray(R"({"sdkAppId":1,"userId":7.5,"userSig":"s","strRoomId":"r"})")
        << std::optional<VoiceCredentials>();
    QTest::newRow("null application id")
        << QByteArray(R"({"sdkAppId":null,"userId":7,"userSig":"s","strRoomId":"r"})")
        << std::optional<VoiceCredentials>();
}

void TestVoiceCredentials::fromJson() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<VoiceCredentials>, expected);
    // Two empty optionals compare equal and an empty one differs from any filled one, so a single
    // comparison serves both kinds of row.
    QVERIFY(VoiceCredentials::fromJson(QJsonDocument::fromJson(json).object()) == expected);
}

QTEST_GUILESS_MAIN(TestVoiceCredentials)
#include "tst_voicecredentials.moc"
