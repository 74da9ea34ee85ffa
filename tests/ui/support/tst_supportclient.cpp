// The support endpoints through a real core API client on a loopback server:
// what each operation sends, how tolerantly each answer is read, and the
// failure every refused answer raises.

#include "harness/AwaitTask.h"
#include "support/FailureOf.h"
#include "support/LoopbackApiRig.h"
#include "support/TestAnswers.h"
#include "ui/support/SupportClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using test::jsonAnswer;

namespace {

// Base of the conversation paths; the others are made by appending to it, such as "/c-1/messages".
// Listing and creating share this exact path, and a route names no method, so tests check the
// method on the recorded request instead.
const QString conversations = QStringLiteral("/api/v1/support/conversations");

// A body that is not a JSON object parses to an empty object, so a broken request shows up as a
// failed comparison with the expected fields.
QJsonObject bodyOf(const test::RoutedApiServer::Request &request) {
    return QJsonDocument::fromJson(request.body).object();
}

// Builds the wire form of an attachment for comparison with a sent body. The size is a double
// because JSON has one number type; whole sizes such as 5'000'000 are exact in it.
QJsonObject attachmentJson(const char *id, const char *name, const char *mime, double size) {
    QJsonObject record;
    record.insert(QStringLiteral("id"), QString::fromLatin1(id));
    record.insert(QStringLiteral("name"), QString::fromLatin1(name));
    record.insert(QStringLiteral("mime"), QString::fromLatin1(mime));
    record.insert(QStringLiteral("size"), size);
    return record;
}

// The text must be a valid JSON object. A mistake in it raises no error but yields an empty
// object, which would look like an answer that lacks every field.
QJsonObject parse(const char *json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// Each test routes canned answers on the rig's server, runs one client operation to its end with
// awaitTask, then compares the parsed result and the request the server recorded. Nothing is
// mocked between the two, so encoding, headers and failure handling are all exercised.
class SupportClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row, so routes and recorded requests never
    // carry over. If the server does not listen, QVERIFY fails here and QtTest skips the test
    // itself, which would otherwise use an unset client.
    void init() {
        m_rig = std::make_unique<test::LoopbackApiRig>();
        QVERIFY(m_rig->listening);
        m_client = std::make_unique<SupportClient>(*m_rig->api);
    }

    // The client was built on the rig's API object, so it is destroyed first.
    void cleanup() {
        m_client.reset();
        m_rig.reset();
    }

    // Six entries go in and three come out: those without an id, with an empty id or that are no
    // object are dropped singly, without spoiling the rest of the list.
    void listReadsTheUsableConversationsInOrder() {
        m_rig->server->route(conversations, [](const auto &) {
            return jsonAnswer(200, parse(R"({"items": [
                {"id": "c-1", "status": "handling", "assignedSupportDisplayName": "Mei", "unreadCount": 3},
                {"status": "handling"},
                {"id": "", "status": "waiting"},
                "not an object",
                {"id": 42, "status": 7, "assignedSupportDisplayName": null, "unreadCount": -2},
                {"id": "c-3", "unreadCount": "5"}
            ]})"));
        });
        // awaitTask returns the task's result, or lets the failure of the task through as an
        // exception, which would fail this test.
        const QList<SupportConversation> items = test::awaitTask(m_client->list());
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].id, QStringLiteral("c-1"));
        QVERIFY(items[0].handling());
        QCOMPARE(items[0].assignedSupportDisplayName, QStringLiteral("Mei"));
        QCOMPARE(items[0].unreadCount, 3);
        // A numeric id keeps its digits; wrong types read as absent.
        QCOMPARE(items[1].id, QStringLiteral("42"));
        // The status 7 is a number, so it is not read as the text "handling".
        QVERIFY(!items[1].handling());
        QCOMPARE(items[1].assignedSupportDisplayName, QString());
        // A negative count reads as 0, and so does the text "5" below: numbers in quotes are not
        // converted, although a numeric id is turned into text.
        QCOMPARE(items[1].unreadCount, 0);
        QCOMPARE(items[2].unreadCount, 0);
        const auto request = m_rig->server->lastRequestTo(conversations);
        QCOMPARE(request.method, QByteArray("GET"));
        // The header comes as an optional, so an absent header fails the comparison and cannot
        // pass as an empty one.
        QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Bearer token"));
    }

    // Here "items" is an object where an array is expected. That reads as an empty list, unlike
    // create, where an answer without its conversation is a failure.
    void listWithoutItemsIsEmpty() {
        m_rig->server->route(conversations,
                             [](const auto &) { return jsonAnswer(200, parse(R"({"items": {}})")); });
        QVERIFY(test::awaitTask(m_client->list()).isEmpty());
    }

    void createSendsTheRequestIdAndAnswersTheConversation() {
        m_rig->server->route(conversations, [](const auto &) {
            return jsonAnswer(
                201, parse(R"({"conversation": {"id": "c-9", "status": "open", "unreadCount": 0}})"));
        });
        // The caller supplies the request id; the body check below proves that it is sent
        // unchanged as clientRequestId.
        const SupportConversation created =
            test::awaitTask(m_client->create(QStringLiteral("0123456789abcdef0123456789abcdef")));
        QCOMPARE(created.id, QStringLiteral("c-9"));
        const auto request = m_rig->server->lastRequestTo(conversations);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), std::optional<QByteArray>("application/json"));
        // Compares the whole object, so an additional field in the body would fail the test as
        // well as a missing one.
        QCOMPARE(bodyOf(request), parse(R"({"clientRequestId": "0123456789abcdef0123456789abcdef"})"));
    }

    // These answers are all sent with status 200, so the failure has to come from reading the
    // body, not from the status. A conversation counts as usable only with an id, since nothing
    // could be sent to it otherwise.
    void createWithoutAUsableConversationFails_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no conversation") << QByteArray(R"({"ok": true})");
        QTest::newRow("conversation without id") << QByteArray(R"({"conversation": {"status": "open"}})");
        QTest::newRow("not JSON") << QByteArray("<html>");
    }

    void createWithoutAUsableConversationFails() {
        QFETCH(QByteArray, answer);
        m_rig->server->route(conversations, [answer](const auto &) {
            return test::RoutedApiServer::Answer{200, {}, answer};
        });
        // The optional tells "no failure raised" from "raised with another code"; both fail the
        // comparison.
        QCOMPARE(test::failureOf([&] { test::awaitTask(m_client->create(QStringLiteral("r"))); }),
                 std::optional<QString>(SupportClient::requestFailed));
    }

    void messagesAskAfterTheSequenceWithTheIdEncoded() {
        m_rig->server->route(conversations + QStringLiteral("/c-1/messages"), [](const auto &) {
            return jsonAnswer(200, parse(R"({"items": [
                {"id": "m-8", "sequence": 8, "senderRole": "client", "senderDisplayName": "Ann",
                 "createdAt": "2026-12-19T10:00:00Z", "message": "Hello",
                 "attachments": [{"id": "a-1", "name": "shot.png", "mime": "image/png", "size": 2048},
                                 {"name": "no id"}, 5]},
                {"id": 9, "sequence": "nine", "message": 3, "attachments": "none"},
                {"sequence": 10, "message": "no id"}
            ]})"));
        });
        // Three messages are answered and two kept: the last has a sequence and a text but no id.
        // The 7 passed here must come back as afterSequence=7 in the target checked below.
        const QList<SupportMessage> items = test::awaitTask(m_client->messages(QStringLiteral("c-1"), 7));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].id, QStringLiteral("m-8"));
        QCOMPARE(items[0].sequence, 8);
        QVERIFY(items[0].fromClient());
        QCOMPARE(items[0].senderDisplayName, QStringLiteral("Ann"));
        QCOMPARE(items[0].createdAt, QStringLiteral("2026-12-19T10:00:00Z"));
        QCOMPARE(items[0].message, QStringLiteral("Hello"));
        const AttachmentRecord shot{QStringLiteral("a-1"), QStringLiteral("shot.png"),
                                    QStringLiteral("image/png"), 2048};
        // Equality with a one-element list also proves that the attachment without an id and the
        // bare number 5 were dropped.
        QCOMPARE(items[0].attachments, QList<AttachmentRecord>{shot});
        QCOMPARE(items[1].id, QStringLiteral("9"));
        // Fields of the wrong type fall back one by one: "nine" becomes 0, the number 3 an empty
        // text and "none" an empty attachment list, while the message itself stays.
        QCOMPARE(items[1].sequence, 0);
        QCOMPARE(items[1].message, QString());
        QVERIFY(items[1].attachments.isEmpty());
        // The target is the path and query as they went over the wire, still percent-encoded.
        QCOMPARE(m_rig->server->requests().last().target,
                 QByteArray("/api/v1/support/conversations/c-1/messages?afterSequence=7"));

        // An id that holds separators stays one path segment.
        QVERIFY(test::failureOf([&] { test::awaitTask(m_client->messages(QStringLiteral("a/b c?#"), 0)); }));
        // No route is set for this id, so the call has to fail, but the request was recorded.
        // Unencoded, the slash would add a path segment, "?" would start the query and "#" would
        // cut off the rest; they become %2F, %3F and %23, and the space %20.
        QCOMPARE(m_rig->server->requests().last().target,
                 QByteArray("/api/v1/support/conversations/a%2Fb%20c%3F%23/messages?afterSequence=0"));
    }

    void sendCarriesTheMessageItsIdAndAttachments() {
        const QString path = conversations + QStringLiteral("/c-1/messages");
        m_rig->server->route(path, [](const auto &) {
            return jsonAnswer(200, parse(R"({"message": {"id": "m-12", "sequence": 12, "senderRole": "client",
                                                         "message": "See attached"}})"));
        });
        const QList<AttachmentRecord> attachments{
            {QStringLiteral("a-1"), QStringLiteral("shot.png"), QStringLiteral("image/png"), 2048},
            {QStringLiteral("a-2"), QStringLiteral("bill.pdf"), QStringLiteral("application/pdf"),
             5'000'000}};
        // The result is an optional message: a successful send may come back without one, as the
        // second half of this test shows.
        const std::optional<SupportMessage> stored = test::awaitTask(m_client->send(
            QStringLiteral("c-1"),
            SupportOutgoingMessage(QStringLiteral("See attached"), QStringLiteral("send-1"), attachments)));
        QVERIFY(stored);
        QCOMPARE(stored->id, QStringLiteral("m-12"));
        QCOMPARE(stored->sequence, 12);
        const auto request = m_rig->server->lastRequestTo(path);
        QCOMPARE(request.method, QByteArray("POST"));
        // Built by hand so that the attachment order counts too: arrays compare element by
        // element, objects regardless of key order.
        QJsonObject expected;
        expected.insert(QStringLiteral("message"), QStringLiteral("See attached"));
        expected.insert(QStringLiteral("clientRequestId"), QStringLiteral("send-1"));
        expected.insert(QStringLiteral("attachments"),
                        QJsonArray{attachmentJson("a-1", "shot.png", "image/png", 2048),
                                   attachmentJson("a-2", "bill.pdf", "application/pdf", 5'000'000)});
        QCOMPARE(bodyOf(request), expected);

        // Without attachments the list is there and empty; an answer
        // without a usable message is no failure.
        m_rig->server->route(path, [](const auto &) { return jsonAnswer(200, parse(R"({"message": {}})")); });
        // Routing the same path again replaces the earlier answer. The empty message object has no
        // id, so the send succeeds with nullopt and raises nothing.
        QVERIFY(!test::awaitTask(m_client->send(
            QStringLiteral("c-1"), SupportOutgoingMessage(QStringLiteral("Hi"), QStringLiteral("send-2")))));
        // A missing key would read as an undefined value, which differs from an empty array, so
        // this proves that the key is present.
        QCOMPARE(bodyOf(m_rig->server->lastRequestTo(path)).value(QLatin1String("attachments")),
                 QJsonArray());
    }

    // The answer is a 204 with no body at all. The operation must not try to find JSON in it; a
    // failure would leave awaitTask as an exception and fail the test.
    void readNamesTheLastMessage() {
        const QString path = conversations + QStringLiteral("/c-1/read");
        m_rig->server->route(path, [](const auto &) { return test::RoutedApiServer::Answer{204, {}, {}}; });
        test::awaitTask(m_client->read(QStringLiteral("c-1"), QStringLiteral("m-12")));
        const auto request = m_rig->server->lastRequestTo(path);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(bodyOf(request), parse(R"({"throughMessageId": "m-12"})"));
    }

    void fetchAttachmentAnswersTheBytesAsSent() {
        // The length is given because the data holds zero bytes: without it, QByteArray would stop
        // at the first of them, after 8 of the 16 bytes. Comparing all 16 later shows that the
        // client treats the content as binary.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // The route is named by the decoded path, with a real space, while the recorded target
        // below holds %20.
        m_rig->server->route(QStringLiteral("/api/v1/support/attachments/a 1"), [png](const auto &) {
            return test::RoutedApiServer::Answer{200, {{"Content-Type", "image/png"}}, png};
        });
        QCOMPARE(test::awaitTask(m_client->fetchAttachment(QStringLiteral("a 1"))), png);
        QCOMPARE(m_rig->server->requests().last().target, QByteArray("/api/v1/support/attachments/a%201"));
        QCOMPARE(m_rig->server->requests().last().method, QByteArray("GET"));
    }

    void customerProgressReadsItemsAndTheirFinancialEntries() {
        // The path is taken from the client itself, so this test checks how the answer is read and
        // does not pin the path.
        m_rig->server->route(SupportClient::customerProgressPath(), [](const auto &) {
            return jsonAnswer(200, parse(R"({"items": [
                {"id": "case-0001-abcdef", "status": "handling", "updatedAt": "2026-12-19T10:00:00Z",
                 "financial": [{"id": "f-1", "type": "refund", "currency": "USD", "amountMinor": 1999,
                                "status": "approved"},
                               {"type": "refund", "amountMinor": 5},
                               {"id": "f-2", "type": "chargeback", "currency": "JPY", "amountMinor": 2.5}]},
                {"status": "open"},
                {"id": "case-2", "financial": "none"}
            ]})"));
        });
        const QList<SupportProgressItem> items = test::awaitTask(m_client->customerProgress());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].id, QStringLiteral("case-0001-abcdef"));
        // Of three financial entries the one without an id is dropped. The same rule applies to
        // the items around them, where the one holding only a status is missing from the result.
        QCOMPARE(items[0].financial.size(), 2);
        QVERIFY(items[0].financial[0].refund());
        // Minor units are whole: 1999 in USD stands for 19.99.
        QCOMPARE(items[0].financial[0].amountMinor, 1999);
        QCOMPARE(items[0].financial[0].currency, QStringLiteral("USD"));
        QCOMPARE(items[0].financial[0].status, QStringLiteral("approved"));
        QVERIFY(!items[0].financial[1].refund());
        // A fraction is no amount in minor units.
        QCOMPARE(items[0].financial[1].amountMinor, 0);
        QVERIFY(items[1].financial.isEmpty());
    }

    // Every operation raises the same failure for a refused answer.
    void refusalsRaiseTheAnswersErrorAndStatus_data() {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        // The position in this list is the operation number. It must match the path list and the
        // switch in the test below, or a row would run one operation under the name of another.
        const char *names[] = {"list", "create", "messages", "send", "read", "attachment", "progress"};
        // Two rows for each operation: one whose answer names an error, which becomes the code,
        // and one with an empty object, which falls back to the general code. Both keep the status
        // of the answer.
        for (int operation = 0; operation < 7; ++operation) {
            QTest::addRow("%s: error of the answer", names[operation])
                << operation << 409 << QByteArray(R"({"error": "SUPPORT_CONVERSATION_CLOSED"})")
                << "SUPPORT_CONVERSATION_CLOSED";
            QTest::addRow("%s: no error", names[operation])
                << operation << 500 << QByteArray("{}") << "SUPPORT_REQUEST_FAILED";
        }
        // The fallback rules are checked on one operation each, here list (0): an error that is a
        // number or an empty text counts as none.
        QTest::newRow("an error that is no text")
            << 0 << 403 << QByteArray(R"({"error": 12})") << "SUPPORT_REQUEST_FAILED";
        QTest::newRow("an empty error")
            << 0 << 400 << QByteArray(R"({"error": ""})") << "SUPPORT_REQUEST_FAILED";
        // Operation 2 is messages. A body that cannot be parsed must not hide the status: the
        // failure still carries 502.
        QTest::newRow("not JSON") << 2 << 502 << QByteArray("Bad gateway") << "SUPPORT_REQUEST_FAILED";
    }

    void refusalsRaiseTheAnswersErrorAndStatus() {
        QFETCH(int, operation);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        // Indexed by operation. Entries 0 and 1 are equal, as are 2 and 3, because those pairs
        // differ only in method.
        const QStringList paths{conversations,
                                conversations,
                                conversations + QStringLiteral("/c-1/messages"),
                                conversations + QStringLiteral("/c-1/messages"),
                                conversations + QStringLiteral("/c-1/read"),
                                QStringLiteral("/api/v1/support/attachments/a-1"),
                                SupportClient::customerProgressPath()};
        m_rig->server->route(paths[operation], [status, body](const auto &) {
            return test::RoutedApiServer::Answer{status, {}, body};
        });
        // Caught by hand because both the code and the HTTP status of the failure are checked,
        // while failureOf is compared with a code alone.
        std::optional<Failure> caught;
        try {
            switch (operation) {
            case 0:
                test::awaitTask(m_client->list());
                break;
            case 1:
                test::awaitTask(m_client->create(QStringLiteral("r")));
                break;
            case 2:
                test::awaitTask(m_client->messages(QStringLiteral("c-1"), 0));
                break;
            case 3:
                test::awaitTask(m_client->send(
                    QStringLiteral("c-1"), SupportOutgoingMessage(QStringLiteral("x"), QStringLiteral("r"))));
                break;
            case 4:
                test::awaitTask(m_client->read(QStringLiteral("c-1"), QStringLiteral("m-1")));
                break;
            case 5:
                test::awaitTask(m_client->fetchAttachment(QStringLiteral("a-1")));
                break;
            // Operation 6, the customer progress.
            default:
                test::awaitTask(m_client->customerProgress());
                break;
            }
        } catch (const Failure &failure) {
            caught = failure;
        }
        // Has to come first: when nothing was thrown it ends the test before the empty optional is
        // dereferenced.
        QVERIFY(caught);
        QCOMPARE(caught->code(), code);
        QCOMPARE(caught->httpStatus(), std::optional<int>(status));
    }

private:
    // Declared before the client so that, as members are destroyed in reverse order, the client
    // goes first even if cleanup did not run.
    std::unique_ptr<test::LoopbackApiRig> m_rig;
    std::unique_ptr<SupportClient> m_client;
};

// Runs on a QCoreApplication, so no display is needed, while sockets still get an event loop.
QTEST_GUILESS_MAIN(SupportClientTest)
#include "tst_supportclient.moc"
