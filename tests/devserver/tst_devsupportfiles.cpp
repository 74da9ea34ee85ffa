// The files of the stand-in pre-sales conversation and the customer's
// support progress: uploads judged by size, name and their own bytes,
// downloads for their owner only, the demo's real image and document, and
// the progress endpoint with its 404 and 500.

#include "DemoData.h"
#include "PdfDocument.h"
#include "PngImage.h"
#include "SupportWorld.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using namespace quolm::test::chatworld;
using namespace quolm::test::supportworld;
using quolm::devserver::PdfDocument;
using quolm::devserver::PngImage;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

namespace {

// Equals 5 × 1024 × 1024 bytes. The qsizetype matters as well, since Qt Test rows must stream
// exactly the type their column declares, and limit + 1 keeps that type.
constexpr qsizetype limit = 5'242'880;

// Gives a JPEG signature followed by filler, enough to be recognised by its first bytes but not a
// picture that decodes.
QByteArray jpeg() {
    // The length is spelled out because the header contains zero bytes. Built from the bare
    // literal, the array would stop at the first of them, after four bytes instead of 11.
    return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) + QByteArray(32, '\x11');
}

QByteArray webp() {
    // Again an explicit length, since the size field after RIFF holds zero bytes. The WEBP tag at
    // bytes 8 to 11 is what sets this apart from other RIFF files.
    return QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + QByteArray(24, '\x22');
}

// A PDF whose cross-reference table points at each of its objects, as a
// viewer reads it.
bool offsetsHold(const QByteArray &pdf) {
    // Latin-1 turns each byte into exactly one character, so binary content cannot disturb the
    // match. The pattern is tied to the end of the file, where a viewer starts reading.
    const QRegularExpressionMatch start =
        QRegularExpression(QStringLiteral("startxref\\n(\\d+)\\n%%EOF\\n$")).match(QString::fromLatin1(pdf));
    if (!start.hasMatch())
        return false;
    // The captured number is a byte offset from the start of the file and must land exactly on the
    // word xref.
    const qsizetype xref = start.captured(1).toLongLong();
    if (pdf.mid(xref, 5) != "xref\n")
        return false;
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines.value(1).split(' ').value(1).toInt();
    for (int object = 1; object < count; ++object) {
        // An entry begins with its offset padded to ten digits. "0000000015 00000 n" reads as 15,
        // as the conversion is decimal despite the leading zeros.
        const qsizetype offset = lines.value(2 + object).left(10).toLongLong();
        if (!pdf.mid(offset).startsWith(QByteArray::number(object) + " 0 obj"))
            return false;
    }
    // A table with no object beyond 0, or a count that did not parse, never enters the loop and
    // must not pass for that reason.
    return count > 1;
}

} // namespace

// Qt Test runs the private slots and feeds each test from the _data slot of the same name, if
// there is one. init and cleanup run around every row, not just every function, so rows may reuse
// request ids and change stored state without affecting each other. QObject has to stay the first
// base class, as moc requires.
class TstDevSupportFiles : public QObject, public quolm::test::SupportWorld {
    Q_OBJECT

private Q_SLOTS:
    // A failed check here makes Qt Test skip the test body, so no test goes on with a world that
    // did not start.
    void init() { QVERIFY(startSupportWorld()); }
    void cleanup() { stopWorld(); }

    void uploadTakesTheAllowedTypes_data();
    void uploadTakesTheAllowedTypes();
    void uploadRefusals_data();
    void uploadRefusals();
    void sizeLimitIsInclusive_data();
    void sizeLimitIsInclusive();
    void uploadIsRecognisedByRequestId();
    void filesBelongToTheirOwner();
    void seededFilesAreRealDocuments();
    void progressPerAccount();
    void progressFailures();
    void progressControlRefusals_data();
    void progressControlRefusals();
    void demoFixtureShowsBothKindsAndBothRefunds();
};

void TstDevSupportFiles::uploadTakesTheAllowedTypes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mime");
    QTest::newRow("png") << "shot.png" << PngImage::solid(4, 4, 0xff0000) << "image/png";
    // Same bytes as the next row. The extension has to be matched without regard to case.
    QTest::newRow("jpeg, upper-case extension") << "photo.JPG" << jpeg() << "image/jpeg";
    QTest::newRow("jpeg as .jpeg") << "photo.jpeg" << jpeg() << "image/jpeg";
    QTest::newRow("webp") << "sticker.webp" << webp() << "image/webp";
    QTest::newRow("pdf") << "invoice.pdf" << PdfDocument::page({"Invoice"}) << "application/pdf";
    QTest::newRow("utf-8 text") << "notes.txt" << QStringLiteral("Привет 你好 🎮\n").toUtf8() << "text/plain";
    // With no bytes there is nothing to recognise, so the name alone settles the type. An empty
    // text file is a valid upload of size 0.
    QTest::newRow("empty text") << "empty.txt" << QByteArray() << "text/plain";
}

// Follows one file through its whole path: upload, download by the returned id, then use in a
// message.
void TstDevSupportFiles::uploadTakesTheAllowedTypes() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mime);
    const HttpAnswer uploaded = uploadAs(m_ann, upload("sc_1", name, bytes, "u-1"));
    QCOMPARE(uploaded.status, 201);
    const QJsonObject record = uploaded.json();
    // QJsonObject returns its keys sorted, hence the alphabetical list. The comparison is exact,
    // so an added field fails the test too.
    QCOMPARE(record.keys(), (QStringList{"id", "mime", "name", "size"}));
    QCOMPARE(record["name"].toString(), name);
    QCOMPARE(record["mime"].toString(), mime);
    // Size counts bytes, not characters. The utf-8 row has 12 + 1 + 6 + 1 + 4 + 1 = 25 bytes for
    // only 12 code points.
    QCOMPARE(record["size"].toInteger(), bytes.size());

    const HttpAnswer file = call("GET", "/api/v1/support/attachments/" + record["id"].toString(), m_ann);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.contentType, mime.toLatin1());
    QCOMPARE(file.body, bytes);

    // The upload goes into a message as its record.
    const HttpAnswer sent =
        send(m_ann, "sc_1", {{"message", ""}, {"attachments", QJsonArray{record}}, {"clientRequestId", "s"}});
    // The message text is empty, so this also shows that an attachment is enough for a message to
    // be accepted.
    QCOMPARE(sent.status, 201);
    QCOMPARE(sent.json().value("message")["attachments"].toArray(), QJsonArray{record});
}

void TstDevSupportFiles::uploadRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QByteArray png = PngImage::solid(2, 2, 0);
    // Fixes the conversation and the request id "u", which uploadRefusals sends again afterwards.
    // A row with a different id would no longer prove that the refused upload left nothing behind.
    const auto file = [](const QString &name, const QByteArray &bytes) {
        return upload("sc_1", name, bytes, "u");
    };
    // Name and bytes are each fine alone. The refusal comes from their disagreement.
    QTest::newRow("png named as pdf") << file("a.pdf", png) << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    QTest::newRow("jpeg named as png") << file("a.png", jpeg()) << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    QTest::newRow("executable named as png")
        << file("a.png", QByteArray("MZ\x90\x00\x03", 5)) << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    // Shares its first four bytes with a real webp and differs in the tag at byte 8, so a check of
    // RIFF alone would let it through.
    QTest::newRow("riff that is no webp") << file("a.webp", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16))
                                          << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    // Without the length of 5 the array would end at the zero byte and hold just "ab", which is
    // valid text.
    QTest::newRow("text with NUL") << file("a.txt", QByteArray("ab\0cd", 5)) << 415
                                   << "ATTACHMENT_TYPE_NOT_ALLOWED";
    // In UTF-8 the byte E9 opens a three-byte sequence, and here nothing follows it.
    QTest::newRow("text not utf-8") << file("a.txt", QByteArray("caf\xE9")) << 415
                                    << "ATTACHMENT_TYPE_NOT_ALLOWED";
    QTest::newRow("gif") << file("a.gif", QByteArray("GIF89a")) << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    QTest::newRow("no extension") << file("README", QByteArray("hello")) << 415
                                  << "ATTACHMENT_TYPE_NOT_ALLOWED";
    // The bytes are plain text, so it is the .exe extension that gets this one refused.
    QTest::newRow("executable named txt")
        << file("run.exe", QByteArray("hello")) << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    // The file helper builds a valid body and one field is then spoiled, so each of these rows has
    // a single cause. Here the length of eight is right for base64 and only the last character is
    // outside its alphabet.
    QJsonObject badBase64 = file("a.txt", "x");
    badBase64.insert("data", "aGVsbG8*");
    QTest::newRow("bad base64") << badBase64 << 400 << "INVALID_ATTACHMENT_DATA";
    // "hello" encodes to "aGVsbG8=". Leaving out the padding gives seven characters, which a
    // lenient decoder would still accept.
    QJsonObject shortBase64 = file("a.txt", "x");
    shortBase64.insert("data", "aGVsbG8");
    QTest::newRow("unpadded base64") << shortBase64 << 400 << "INVALID_ATTACHMENT_DATA";
    // A value of the wrong JSON type counts as a malformed request, unlike a string that fails to
    // decode, which has its own code.
    QJsonObject numberData = file("a.txt", "x");
    numberData.insert("data", 12);
    QTest::newRow("data not text") << numberData << 400 << "INVALID_REQUEST";
    QJsonObject noName = file("a.txt", "x");
    noName.remove("name");
    QTest::newRow("no name") << noName << 400 << "INVALID_REQUEST";
    // 252 letters plus the four of ".txt" make 256 characters.
    QTest::newRow("name too long") << file(QString(252, 'n') + ".txt", "x") << 400 << "INVALID_REQUEST";
    QJsonObject noRequestId = file("a.txt", "x");
    noRequestId.remove("clientRequestId");
    QTest::newRow("no request id") << noRequestId << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown conversation")
        << upload("sc_404", "a.txt", "x", "u") << 404 << "CONVERSATION_NOT_FOUND";
    // A missing conversation is answered like an unknown one, with 404, while other missing fields
    // give 400.
    QTest::newRow("no conversation") << QJsonObject{{"name", "a.txt"},
                                                    {"data", "eA=="},
                                                    {"clientRequestId", "u"}}
                                     << 404 << "CONVERSATION_NOT_FOUND";
}

void TstDevSupportFiles::uploadRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpAnswer refused = uploadAs(m_ann, body);
    QCOMPARE(refused.status, status);
    QCOMPARE(refused.json()["error"].toString(), code);
    // Nothing was kept under the request id: a good file with it goes in.
    const HttpAnswer good = uploadAs(m_ann, upload("sc_1", "ok.txt", "fine", "u"));
    // The 201 carries the proof: a request id that is already known answers 200 with the earlier
    // record, as uploadIsRecognisedByRequestId shows.
    QCOMPARE(good.status, 201);
    QCOMPARE(good.json()["name"].toString(), QStringLiteral("ok.txt"));
}

void TstDevSupportFiles::sizeLimitIsInclusive_data() {
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<int>("status");
    QTest::newRow("at the limit") << limit << 201;
    // 5,242,881 bytes are refused with 413, while the row above passes with 5,242,880.
    QTest::newRow("one byte over") << limit + 1 << 413;
}

void TstDevSupportFiles::sizeLimitIsInclusive() {
    QFETCH(qsizetype, size);
    QFETCH(int, status);
    // The letter a is valid text at any length, so size is the only possible reason to refuse. The
    // limit applies to the decoded file: in base64 the accepted one takes 6,990,508 characters, so
    // the server has to admit request bodies well above the limit.
    const QByteArray bytes(size, 'a');
    const HttpAnswer answer = uploadAs(m_ann, upload("sc_1", "big.txt", bytes, "big"));
    QCOMPARE(answer.status, status);
    if (status == 413) {
        QCOMPARE(answer.json()["error"].toString(), QStringLiteral("ATTACHMENT_TOO_LARGE"));
        // A refused upload has no id, so there is nothing to download.
        return;
    }
    QCOMPARE(answer.json()["size"].toInteger(), limit);
    const HttpAnswer file =
        call("GET", "/api/v1/support/attachments/" + answer.json()["id"].toString(), m_ann);
    QCOMPARE(file.body.size(), limit);
}

void TstDevSupportFiles::uploadIsRecognisedByRequestId() {
    const HttpAnswer first = uploadAs(m_ann, upload("sc_1", "a.txt", "first", "same"));
    QCOMPARE(first.status, 201);
    // The retry answers the first file, whatever it carries this time.
    const HttpAnswer retry = uploadAs(m_ann, upload("sc_1", "b.txt", "second", "same"));
    // 200 instead of 201 tells the client that nothing new was created.
    QCOMPARE(retry.status, 200);
    QCOMPARE(retry.json(), first.json());
    const HttpAnswer other = uploadAs(m_ann, upload("sc_1", "a.txt", "first", "other"));
    QCOMPARE(other.status, 201);
    // Name and bytes equal those of the first upload, yet the ids differ. Files are told apart by
    // request id and not merged by content.
    QVERIFY(other.json()["id"] != first.json()["id"]);
    // Request ids are each account's own.
    const QString bobs = create(m_bob, "c").json().value("conversation")["id"].toString();
    const HttpAnswer bob = uploadAs(m_bob, upload(bobs, "bob.txt", "bob", "same"));
    QCOMPARE(bob.status, 201);
    QCOMPARE(bob.json()["name"].toString(), QStringLiteral("bob.txt"));
    // Still "first": neither the retry with "second" nor Bob's use of the same id has replaced the
    // stored bytes.
    QCOMPARE(call("GET", "/api/v1/support/attachments/" + first.json()["id"].toString(), m_ann).body,
             QByteArray("first"));
}

void TstDevSupportFiles::filesBelongToTheirOwner() {
    const QJsonObject anns = uploadAs(m_ann, upload("sc_1", "mine.txt", "private", "u")).json();
    const QString bobs = create(m_bob, "c").json().value("conversation")["id"].toString();
    // The file Ann has just uploaded gets the same status and code as the other ids, so the answer
    // does not tell Bob that it exists.
    for (const QString &id : {anns["id"].toString(), QStringLiteral("att_1"), QStringLiteral("att_404")}) {
        const HttpAnswer refused = call("GET", "/api/v1/support/attachments/" + id, m_bob);
        QCOMPARE(refused.status, 404);
        QCOMPARE(refused.json()["error"].toString(), QStringLiteral("ATTACHMENT_NOT_FOUND"));
        QVERIFY(!refused.body.contains("private"));
    }
    // Nor can Bob send Ann's file on, or upload into her conversation.
    const HttpAnswer sent =
        send(m_bob, bobs, {{"message", "look"}, {"attachments", QJsonArray{anns}}, {"clientRequestId", "s"}});
    // The conversation is Bob's own, so the fault lies in the message body and the status is 400,
    // although the code is the one a failed download gives.
    QCOMPARE(sent.status, 400);
    QCOMPARE(sent.json()["error"].toString(), QStringLiteral("ATTACHMENT_NOT_FOUND"));
    // The message is refused as a whole. Its text "look" must not be stored without the
    // attachment.
    QCOMPARE(messages(m_bob, bobs), QJsonArray());
    const HttpAnswer into = uploadAs(m_bob, upload("sc_1", "x.txt", "x", "u2"));
    QCOMPARE(into.status, 404);
    QCOMPARE(into.json()["error"].toString(), QStringLiteral("CONVERSATION_NOT_FOUND"));
    QCOMPARE(call("GET", "/api/v1/support/attachments/" + anns["id"].toString(), m_ann).body,
             QByteArray("private"));
}

void TstDevSupportFiles::seededFilesAreRealDocuments() {
    const QJsonArray seeded = messages(m_ann, "sc_1");
    // The indexes rely on the order of the seeded messages: the second carries the image, the
    // third the document.
    const QJsonObject png = seeded[1]["attachments"][0].toObject();
    const QJsonObject pdf = seeded[2]["attachments"][0].toObject();
    QCOMPARE(png["name"].toString(), QStringLiteral("queue.png"));
    QCOMPARE(pdf["name"].toString(), QStringLiteral("policy.pdf"));

    const HttpAnswer image = call("GET", "/api/v1/support/attachments/" + png["id"].toString(), m_ann);
    QCOMPARE(image.contentType, QByteArray("image/png"));
    QCOMPARE(image.body.size(), png["size"].toInteger());
    // Decoding the whole image goes further than the upload check, which the signature and filler
    // of jpeg() are enough to pass.
    const QImage decoded = QImage::fromData(image.body, "PNG");
    QVERIFY(!decoded.isNull());
    QVERIFY(decoded.width() >= 64 && decoded.height() >= 48);

    const HttpAnswer document = call("GET", "/api/v1/support/attachments/" + pdf["id"].toString(), m_ann);
    QCOMPARE(document.contentType, QByteArray("application/pdf"));
    QCOMPARE(document.body.size(), pdf["size"].toInteger());
    QVERIFY(document.body.startsWith("%PDF-1."));
    QVERIFY2(offsetsHold(document.body), document.body.constData());
    // Searching the raw bytes works only while the page content is written uncompressed.
    // Compressing it would break this check though the document stayed valid.
    QVERIFY(document.body.contains("(policy.pdf) Tj"));
    // A text that would end the PDF string early is escaped.
    QVERIFY(offsetsHold(PdfDocument::page({"a (b) \\ c", QStringLiteral("naïve")})));
    QVERIFY(PdfDocument::page({"a (b) \\ c"}).contains("(a \\(b\\) \\\\ c) Tj"));
}

void TstDevSupportFiles::progressPerAccount() {
    const HttpAnswer ann = call("GET", "/api/v1/support/workspace/customer-progress", m_ann);
    QCOMPARE(ann.status, 200);
    const QJsonArray items = ann.json()["items"].toArray();
    QCOMPARE(items.size(), 2);
    // Amounts are in the currency's smallest unit, so 1999 in USD is 19.99 dollars. The yen has no
    // smaller unit, and the 3500 below is 3500 yen.
    QCOMPARE(items[0]["financial"][0].toObject(), (QJsonObject{{"id", "fin_1"},
                                                               {"type", "refund"},
                                                               {"currency", "USD"},
                                                               {"amountMinor", 1999},
                                                               {"status", "approved"}}));
    QCOMPARE(items[1]["financial"][0]["currency"].toString(), QStringLiteral("JPY"));
    QCOMPARE(items[1]["financial"][0]["amountMinor"].toInt(), 3500);
    // An account without progress gets an empty list. The 404 is kept for the failure that
    // progressFailures switches on.
    QCOMPARE(call("GET", "/api/v1/support/workspace/customer-progress", m_bob).json(),
             (QJsonObject{{"items", QJsonArray{}}}));

    const QJsonArray bobs{QJsonObject{{"id", "case_bob_1"},
                                      {"status", "waiting_customer"},
                                      {"updatedAt", "2025-03-07T12:00:00Z"},
                                      {"financial", QJsonArray{}}}};
    const HttpAnswer set = dev("/dev/support/progress", {{"account", "acct_bob"}, {"items", bobs}});
    QCOMPARE(set.status, 200);
    QCOMPARE(set.json()["items"].toArray(), bobs);
    QCOMPARE(call("GET", "/api/v1/support/workspace/customer-progress", m_bob).json()["items"].toArray(),
             bobs);
    // Setting Bob's items must leave Ann's as they were read at the start.
    QCOMPARE(call("GET", "/api/v1/support/workspace/customer-progress", m_ann).json()["items"].toArray(),
             items);
}

void TstDevSupportFiles::progressFailures() {
    const QJsonArray before =
        call("GET", "/api/v1/support/workspace/customer-progress", m_ann).json()["items"].toArray();
    // No account is named, so the failure holds for everyone, which the loop checks with both
    // tokens. It stays until another value replaces it.
    HttpAnswer set = dev("/dev/support/progress", {{"failure", 404}});
    QCOMPARE(set.status, 200);
    QCOMPARE(set.json()["failure"].toInt(), 404);
    for (const QString &token : {m_ann, m_bob}) {
        const HttpAnswer absent = call("GET", "/api/v1/support/workspace/customer-progress", token);
        QCOMPARE(absent.status, 404);
        QCOMPARE(absent.json()["error"].toString(), QStringLiteral("NOT_FOUND"));
    }
    QCOMPARE(dev("/dev/support/progress", {{"failure", 500}}).status, 200);
    const HttpAnswer broken = call("GET", "/api/v1/support/workspace/customer-progress", m_ann);
    QCOMPARE(broken.status, 500);
    QCOMPARE(broken.json()["error"].toString(), QStringLiteral("SUPPORT_PROGRESS_FAILED"));
    // Only the progress is down.
    QCOMPARE(conversations(m_ann).size(), 1);

    // An explicit null ends the failure. The items then match those read at the start, so a
    // failure hides the progress without erasing it.
    set = dev("/dev/support/progress", {{"failure", QJsonValue::Null}});
    QCOMPARE(set.json()["failure"], QJsonValue(QJsonValue::Null));
    QCOMPARE(call("GET", "/api/v1/support/workspace/customer-progress", m_ann).json()["items"].toArray(),
             before);
}

void TstDevSupportFiles::progressControlRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::newRow("items not a list") << QJsonObject{{"account", "acct_ann"}, {"items", "none"}} << 400;
    QTest::newRow("item without id") << QJsonObject{{"account", "acct_ann"},
                                                    {"items", QJsonArray{QJsonObject{{"status", "open"}}}}}
                                     << 400;
    // The item has its id, so the object in place of the financial list is the only thing wrong.
    QTest::newRow("financial not a list")
        << QJsonObject{{"account", "acct_ann"},
                       {"items", QJsonArray{QJsonObject{{"id", "c"}, {"financial", QJsonObject{}}}}}}
        << 400;
    // A valid HTTP status, but not one this control can play. The tests above set 404 and 500.
    QTest::newRow("other failure") << QJsonObject{{"failure", 403}} << 400;
    QTest::newRow("failure as text") << QJsonObject{{"failure", "404"}} << 400;
    // An unknown key is refused and not ignored, so a typing error in a test's setup shows up at
    // once.
    QTest::newRow("misspelt key") << QJsonObject{{"item", QJsonArray{}}} << 400;
    // The body is well formed and only the account is unknown, hence 404 and not 400.
    QTest::newRow("unknown account") << QJsonObject{{"account", "acct_zed"}, {"items", QJsonArray{}}} << 404;
}

void TstDevSupportFiles::progressControlRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    const QJsonObject before = call("GET", "/api/v1/support/workspace/customer-progress", m_ann).json();
    QCOMPARE(dev("/dev/support/progress", body).status, status);
    const HttpAnswer after = call("GET", "/api/v1/support/workspace/customer-progress", m_ann);
    // The 200 shows that no failure was switched on, and the comparison below that no items
    // changed, so a refused control request has no partial effect.
    QCOMPARE(after.status, 200);
    QCOMPARE(after.json(), before);
}

void TstDevSupportFiles::demoFixtureShowsBothKindsAndBothRefunds() {
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    // If the environment variable is unset, the path starts at /devserver and opening it fails.
    // The file name in the message makes that visible.
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    QString error;
    QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
    // The demo data has its own account, so the test signs in for a new token and does not use
    // those of Ann and Bob.
    const QString token = m_harness.signIn("demo@quolm.test", "demo-password");
    const QJsonArray list = conversations(token);
    QCOMPARE(list.size(), 1);
    QVERIFY(list[0]["unreadCount"].toInt() > 0);
    QSet<QString> staffMimes;
    bool customerWrote = false;
    for (const QJsonValue &message : messages(token, list[0]["id"].toString())) {
        // The |= keeps the flag set once any message came from the client, whatever the later ones
        // say.
        customerWrote |= message["senderRole"] == QJsonValue("client");
        for (const QJsonValue &file : message["attachments"].toArray()) {
            // Every attachment must come from staff, so the set below describes staff files only.
            // Being a set, it asks for both types and does not limit how many files there are.
            QVERIFY(message["senderRole"] == QJsonValue("staff"));
            staffMimes.insert(file["mime"].toString());
            const HttpAnswer fetched =
                call("GET", "/api/v1/support/attachments/" + file["id"].toString(), token);
            QCOMPARE(fetched.status, 200);
            QCOMPARE(fetched.contentType, file["mime"].toString().toLatin1());
        }
    }
    QVERIFY(customerWrote);
    QCOMPARE(staffMimes, (QSet<QString>{"image/png", "application/pdf"}));

    QMap<QString, int> refunds;
    for (const QJsonValue &item :
         call("GET", "/api/v1/support/workspace/customer-progress", token).json()["items"].toArray()) {
        QVERIFY(item["id"].toString().size() >= 8);
        // A missing or malformed date parses to an invalid QDateTime, so this covers both cases.
        QVERIFY(QDateTime::fromString(item["updatedAt"].toString(), Qt::ISODate).isValid());
        for (const QJsonValue &entry : item["financial"].toArray()) {
            if (entry["type"] == QJsonValue("refund"))
                refunds.insert(entry["currency"].toString(), entry["amountMinor"].toInt());
        }
    }
    // The map is keyed by currency, so a second refund in the same currency would replace the
    // first. Entries of other types are passed over, but a refund in a third currency would fail
    // the comparison.
    QCOMPARE(refunds, (QMap<QString, int>{{"JPY", 3500}, {"USD", 1999}}));
}

// Runs the tests with a QCoreApplication, so no display is needed, and QImage can decode without
// one. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TstDevSupportFiles)
#include "tst_devsupportfiles.moc"
