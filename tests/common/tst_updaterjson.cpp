// The updater's JSON between the Host and the main window: what one end
// writes the other reads back unchanged, the text on the wire stays the one
// both ends speak, and a record that does not fit is refused or read the
// forgiving way, never half-read into another release.

#include "common/UpdaterJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quolm;
using Kind = UpdateDownloadEvent::Kind;

Q_DECLARE_METATYPE(std::optional<quint64>)
Q_DECLARE_METATYPE(quolm::UpdateDownloadEvent)

namespace {

QByteArray wire(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonValue parsed(const char *json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + json + "]");
    return document.array().at(0);
}

UpdateDownloadEvent downloadEvent(Kind kind, std::optional<quint64> contentLength, quint64 chunkLength) {
    UpdateDownloadEvent made;
    made.kind = kind;
    made.contentLength = contentLength;
    made.chunkLength = chunkLength;
    return made;
}

} // namespace

class TestUpdaterJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void releaseTravelsUnchanged() {
        UpdateHandle handle;
        handle.id = 9007199254740991u; // the largest id a JSON number carries exactly
        handle.version = QStringLiteral("0.4.4");
        handle.currentVersion = QStringLiteral("0.4.3");
        handle.date = QStringLiteral("2026-12-01T10:00:00Z");
        handle.body = QStringLiteral("Faster sign-in\n\"quoted\" ünïcode");

        const QJsonObject written = UpdaterJson::encodeRelease(handle);
        QCOMPARE(wire(written), QByteArray("{\"body\":\"Faster sign-in\\n\\\"quoted\\\" ünïcode\","
                                           "\"currentVersion\":\"0.4.3\",\"date\":\"2026-12-01T10:00:00Z\","
                                           "\"rid\":9007199254740991,\"version\":\"0.4.4\"}"));

        // Across the channel the record is a JSON text.
        const std::optional<UpdateHandle> read =
            UpdaterJson::decodeRelease(QJsonDocument::fromJson(wire(written)).object());
        QVERIFY(read);
        QCOMPARE(read->id, handle.id);
        QCOMPARE(read->version, handle.version);
        QCOMPARE(read->currentVersion, handle.currentVersion);
        QCOMPARE(read->date, handle.date);
        QCOMPARE(read->body, handle.body);
    }

    void releaseIdIsTheOnlyArgument() {
        QCOMPARE(wire(UpdaterJson::encodeReleaseId(42)), QByteArray("{\"rid\":42}"));
    }

    void malformedRelease_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("version");

        QTest::newRow("null") << QByteArray("null") << false << QString();
        QTest::newRow("array") << QByteArray("[{\"rid\":1}]") << false << QString();
        QTest::newRow("text") << QByteArray("\"rid\"") << false << QString();
        QTest::newRow("no rid") << QByteArray("{\"version\":\"1.0.0\"}") << false << QString();
        QTest::newRow("rid as text") << QByteArray("{\"rid\":\"7\",\"version\":\"1.0.0\"}") << false
                                     << QString();
        QTest::newRow("rid zero") << QByteArray("{\"rid\":0,\"version\":\"1.0.0\"}") << false << QString();
        QTest::newRow("rid negative")
            << QByteArray("{\"rid\":-3,\"version\":\"1.0.0\"}") << false << QString();
        QTest::newRow("rid fractional")
            << QByteArray("{\"rid\":1.5,\"version\":\"1.0.0\"}") << false << QString();
        QTest::newRow("rid true") << QByteArray("{\"rid\":true,\"version\":\"1.0.0\"}") << false << QString();
        QTest::newRow("only rid") << QByteArray("{\"rid\":3}") << true << QString();
        QTest::newRow("version a number") << QByteArray("{\"rid\":3,\"version\":2}") << true << QString();
        QTest::newRow("version an object")
            << QByteArray("{\"rid\":3,\"version\":{\"major\":2}}") << true << QString();
        QTest::newRow("unknown keys ignored")
            << QByteArray("{\"rid\":3,\"version\":\"2.0.0\",\"signature\":\"x\"}") << true
            << QStringLiteral("2.0.0");
    }

    void malformedRelease() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(QString, version);
        const std::optional<UpdateHandle> read = UpdaterJson::decodeRelease(parsed(json.constData()));
        QCOMPARE(read.has_value(), accepted);
        if (!accepted)
            return;
        QCOMPARE(read->id, 3u);
        QCOMPARE(read->version, version);
        QVERIFY(read->currentVersion.isEmpty());
        QVERIFY(read->date.isEmpty());
        QVERIFY(read->body.isEmpty());
    }

    void downloadEventTravelsUnchanged_data() {
        QTest::addColumn<UpdateDownloadEvent>("sent");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("started, length told")
            << downloadEvent(Kind::Started, 1048576, 0)
            << QByteArray("{\"contentLength\":1048576,\"event\":\"Started\",\"rid\":5}");
        QTest::newRow("started, empty file")
            << downloadEvent(Kind::Started, 0, 0)
            << QByteArray("{\"contentLength\":0,\"event\":\"Started\",\"rid\":5}");
        QTest::newRow("started, length untold") << downloadEvent(Kind::Started, std::nullopt, 0)
                                                << QByteArray("{\"event\":\"Started\",\"rid\":5}");
        QTest::newRow("progress") << downloadEvent(Kind::Progress, std::nullopt, 16384)
                                  << QByteArray("{\"chunkLength\":16384,\"event\":\"Progress\",\"rid\":5}");
        QTest::newRow("progress, nothing written")
            << downloadEvent(Kind::Progress, std::nullopt, 0)
            << QByteArray("{\"chunkLength\":0,\"event\":\"Progress\",\"rid\":5}");
    }

    void downloadEventTravelsUnchanged() {
        QFETCH(UpdateDownloadEvent, sent);
        QFETCH(QByteArray, json);
        const QJsonObject written = UpdaterJson::encodeDownloadEvent(5, sent);
        QCOMPARE(wire(written), json);
        const std::optional<UpdateDownloadEvent> read =
            UpdaterJson::decodeDownloadEvent(5, QJsonDocument::fromJson(json).object());
        QVERIFY(read);
        QCOMPARE(read->kind, sent.kind);
        QCOMPARE(read->contentLength, sent.contentLength);
        QCOMPARE(read->chunkLength, sent.chunkLength);
    }

    void malformedDownloadEvent_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<std::optional<quint64>>("contentLength");
        QTest::addColumn<quint64>("chunkLength");

        const std::optional<quint64> none;
        const int started = int(Kind::Started);
        const int progress = int(Kind::Progress);
        QTest::newRow("another release")
            << QByteArray("{\"rid\":6,\"event\":\"Started\"}") << false << 0 << none << quint64(0);
        QTest::newRow("no rid") << QByteArray("{\"event\":\"Started\"}") << false << 0 << none << quint64(0);
        QTest::newRow("rid as text") << QByteArray("{\"rid\":\"5\",\"event\":\"Started\"}") << false << 0
                                     << none << quint64(0);
        QTest::newRow("not an object") << QByteArray("[5,\"Started\"]") << false << 0 << none << quint64(0);
        QTest::newRow("null") << QByteArray("null") << false << 0 << none << quint64(0);
        QTest::newRow("no event") << QByteArray("{\"rid\":5,\"chunkLength\":3}") << false << 0 << none
                                  << quint64(0);
        QTest::newRow("unknown event")
            << QByteArray("{\"rid\":5,\"event\":\"Finished\"}") << false << 0 << none << quint64(0);
        QTest::newRow("event in lower case")
            << QByteArray("{\"rid\":5,\"event\":\"started\"}") << false << 0 << none << quint64(0);
        QTest::newRow("event a number")
            << QByteArray("{\"rid\":5,\"event\":1}") << false << 0 << none << quint64(0);
        QTest::newRow("length as text")
            << QByteArray("{\"rid\":5,\"event\":\"Started\",\"contentLength\":\"10\"}") << true << started
            << none << quint64(0);
        QTest::newRow("length negative")
            << QByteArray("{\"rid\":5,\"event\":\"Started\",\"contentLength\":-1}") << true << started << none
            << quint64(0);
        QTest::newRow("length null") << QByteArray("{\"rid\":5,\"event\":\"Started\",\"contentLength\":null}")
                                     << true << started << none << quint64(0);
        QTest::newRow("chunk missing")
            << QByteArray("{\"rid\":5,\"event\":\"Progress\"}") << true << progress << none << quint64(0);
        QTest::newRow("chunk negative") << QByteArray("{\"rid\":5,\"event\":\"Progress\",\"chunkLength\":-8}")
                                        << true << progress << none << quint64(0);
        QTest::newRow("chunk as text")
            << QByteArray("{\"rid\":5,\"event\":\"Progress\",\"chunkLength\":\"8\"}") << true << progress
            << none << quint64(0);
        QTest::newRow("progress ignores a length")
            << QByteArray("{\"rid\":5,\"event\":\"Progress\",\"chunkLength\":8,\"contentLength\":100}")
            << true << progress << none << quint64(8);
    }

    void malformedDownloadEvent() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(int, kind);
        QFETCH(std::optional<quint64>, contentLength);
        QFETCH(quint64, chunkLength);
        const std::optional<UpdateDownloadEvent> read =
            UpdaterJson::decodeDownloadEvent(5, parsed(json.constData()));
        QCOMPARE(read.has_value(), accepted);
        if (!accepted)
            return;
        QCOMPARE(int(read->kind), kind);
        QCOMPARE(read->contentLength, contentLength);
        QCOMPARE(read->chunkLength, chunkLength);
    }
};

QTEST_GUILESS_MAIN(TestUpdaterJson)
#include "tst_updaterjson.moc"
