/*
 * Gives AttachmentRecord::fromJson one JSON document per data row and checks whether a record
 * comes back. Rows that must be refused break a single rule each, on the id, name, mime, size or
 * the outer type, so a failing row names the broken rule. Accepted rows go on through toJson,
 * which has to give back both an equal record and the very JSON it was read from.
 */
#include "ui/support/AttachmentRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quolm::ui;

class AttachmentRecordTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsOnlyUsableRecords_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        QTest::newRow("complete") << QByteArray(
                                         R"({"id":"a1","name":"shot.png","mime":"image/png","size":2048})")
                                  << true;
        QTest::newRow("empty file") << QByteArray(
                                           R"({"id":"a1","name":"x.txt","mime":"text/plain","size":0})")
                                    << true;
        // A number is not turned into text: an id of 7 is refused, not read as "7".
        QTest::newRow("numeric id") << QByteArray(R"({"id":7,"name":"x.txt","mime":"text/plain","size":1})")
                                    << false;
        QTest::newRow("empty id") << QByteArray(R"({"id":"","name":"x.txt","mime":"text/plain","size":1})")
                                  << false;
        QTest::newRow("no name") << QByteArray(R"({"id":"a1","mime":"text/plain","size":1})") << false;
        QTest::newRow("no mime") << QByteArray(R"({"id":"a1","name":"x.txt","size":1})") << false;
        QTest::newRow("size as text")
            << QByteArray(R"({"id":"a1","name":"x","mime":"text/plain","size":"1"})") << false;
        QTest::newRow("negative size")
            << QByteArray(R"({"id":"a1","name":"x","mime":"text/plain","size":-1})") << false;
        QTest::newRow("fractional size")
            << QByteArray(R"({"id":"a1","name":"x","mime":"text/plain","size":1.5})") << false;
        // 1e300 is a whole, positive number, so the checks behind the two rows above would let it
        // through. Past 2^53 a double no longer holds every integer, which is why the size needs
        // an upper bound too.
        QTest::newRow("size past 2^53")
            << QByteArray(R"({"id":"a1","name":"x","mime":"text/plain","size":1e300})") << false;
        QTest::newRow("array") << QByteArray(R"([{"id":"a1"}])") << false;
    }
    void readsOnlyUsableRecords() {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // For an array document object() gives an empty object, so without this choice the array
        // row would only test {}.
        const QJsonValue value =
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        const std::optional<AttachmentRecord> record = AttachmentRecord::fromJson(value);
        QCOMPARE(record.has_value(), usable);
        if (!record)
            return;
        // What is written back reads as the same record: a message sends the
        // pending records as they came.
        QCOMPARE(AttachmentRecord::fromJson(record->toJson()), record);
        // Comparing whole objects also catches a key that toJson adds, drops or writes with
        // another type.
        QCOMPARE(record->toJson(), document.object());
    }
};

QTEST_GUILESS_MAIN(AttachmentRecordTest)
#include "tst_attachmentrecord.moc"
