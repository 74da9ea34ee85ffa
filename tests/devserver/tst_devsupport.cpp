// The stand-in pre-sales conversation: one per account, sends numbered by
// sequence and recognised by their request id, read marks and unread
// counts, the staff's replies on the live channel, and the /dev/ levers
// that make support answer, take the conversation or fail a stored send.

#include "SupportWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::test::chatworld;
using namespace quolm::test::supportworld;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

namespace {

QList<qint64> sequencesOf(const QJsonArray &items) {
    QList<qint64> sequences;
    for (const QJsonValue &item : items)
        sequences.append(item["sequence"].toInteger());
    return sequences;
}

QString nowIso(const quolm::test::ManualClock &clock) {
    return QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC).toString(Qt::ISODate);
}

QJsonObject withoutId(QJsonObject event) {
    event.remove(QLatin1String("id"));
    return event;
}

} // namespace

class TstDevSupport : public QObject, public quolm::test::SupportWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startSupportWorld()); }
    void cleanup() { stopWorld(); }

    void everyEndpointNeedsAToken_data();
    void everyEndpointNeedsAToken();
    void everyEndpointCanBeFailed_data();
    void everyEndpointCanBeFailed();
    void conversationsAreTheAccountsOwn();
    void createOpensOneConversationPerAccount();
    void messagesAfterSequence_data();
    void messagesAfterSequence();
    void sendNumbersAndRecognisesRetries();
    void sendRefusals_data();
    void sendRefusals();
    void readMarksCountTheStaffMessagesAfterThem();
    void readRefusals_data();
    void readRefusals();
    void staffReplyReachesTheLiveSocket();
    void staffReplyRefusals_data();
    void staffReplyRefusals();
    void statusControlTakesAndReleasesTheConversation();
    void storeThenFailKeepsTheMessageForTheRetry();
    void resetRestoresTheFixture();
    void fixtureProblems_data();
    void fixtureProblems();
};

void TstDevSupport::everyEndpointNeedsAToken_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("list") << QByteArray("GET") << "/api/v1/support/conversations";
    QTest::newRow("create") << QByteArray("POST") << "/api/v1/support/conversations";
    QTest::newRow("messages") << QByteArray("GET") << "/api/v1/support/conversations/sc_1/messages";
    QTest::newRow("send") << QByteArray("POST") << "/api/v1/support/conversations/sc_1/messages";
    QTest::newRow("read") << QByteArray("POST") << "/api/v1/support/conversations/sc_1/read";
    QTest::newRow("upload") << QByteArray("POST") << "/api/v1/support/attachments";
    QTest::newRow("download") << QByteArray("GET") << "/api/v1/support/attachments/att_1";
    QTest::newRow("progress") << QByteArray("GET") << "/api/v1/support/workspace/customer-progress";
}

void TstDevSupport::everyEndpointNeedsAToken() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    const QByteArray body = compact({{"clientRequestId", "r1"}, {"message", "hi"}});
    for (const QString &token : {QString(), QStringLiteral("not-a-token")}) {
        const HttpAnswer answer = call(method, path, token, body);
        QCOMPARE(answer.status, 401);
        QCOMPARE(answer.json()["error"].toString(), QStringLiteral("AUTH_REQUIRED"));
    }
    // Nothing was written on the way.
    QCOMPARE(messages(m_ann, "sc_1").size(), 3);
}

void TstDevSupport::everyEndpointCanBeFailed_data() {
    everyEndpointNeedsAToken_data();
}

void TstDevSupport::everyEndpointCanBeFailed() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QCOMPARE(dev("/dev/faults", {{"method", QString::fromLatin1(method)},
                                 {"path", path},
                                 {"status", 503},
                                 {"error", "SUPPORT_DOWN"}})
                 .status,
             200);
    const QByteArray body =
        compact({{"clientRequestId", "r1"}, {"message", "hi"}, {"throughMessageId", "sm_1"}});
    const HttpAnswer failed = call(method, path, m_ann, body);
    QCOMPARE(failed.status, 503);
    QCOMPARE(failed.json()["error"].toString(), QStringLiteral("SUPPORT_DOWN"));
    // The fault is on that endpoint alone, and spent.
    QCOMPARE(conversations(m_ann).size(), 1);
    QCOMPARE(messages(m_ann, "sc_1").size(), 3);
    QCOMPARE(unreadOf(m_ann), 1);
    QVERIFY(call(method, path, m_ann, body).status != 503);
}

void TstDevSupport::conversationsAreTheAccountsOwn() {
    const QJsonArray ann = conversations(m_ann);
    QCOMPARE(ann.size(), 1);
    QCOMPARE(ann[0].toObject(), (QJsonObject{{"id", "sc_1"},
                                             {"status", "handling"},
                                             {"assignedSupportDisplayName", agent},
                                             {"unreadCount", 1},
                                             {"createdAt", "2025-03-05T09:12:00Z"}}));
    QCOMPARE(conversations(m_bob), QJsonArray());

    // Ann's conversation is as unknown to Bob as a made-up one.
    for (const QString &id : {QStringLiteral("sc_1"), QStringLiteral("sc_999"), QStringLiteral("sc%201")}) {
        for (const auto &[method, path] :
             {std::pair<QByteArray, QString>("GET", "/api/v1/support/conversations/%1/messages"),
              std::pair<QByteArray, QString>("POST", "/api/v1/support/conversations/%1/messages"),
              std::pair<QByteArray, QString>("POST", "/api/v1/support/conversations/%1/read")}) {
            const HttpAnswer answer = call(
                method, path.arg(id), m_bob,
                compact({{"clientRequestId", "b1"}, {"message", "mine now"}, {"throughMessageId", "sm_1"}}));
            QCOMPARE(answer.status, 404);
            QCOMPARE(answer.json()["error"].toString(), QStringLiteral("CONVERSATION_NOT_FOUND"));
        }
    }
    QCOMPARE(messages(m_ann, "sc_1").size(), 3);
    QCOMPARE(unreadOf(m_ann), 1);
}

void TstDevSupport::createOpensOneConversationPerAccount() {
    m_clock.advance(90'000);
    const HttpAnswer first = create(m_bob, "c-1");
    QCOMPARE(first.status, 201);
    const QJsonObject conversation = first.json()["conversation"].toObject();
    QVERIFY(!conversation["id"].toString().isEmpty());
    QCOMPARE(conversation["status"].toString(), QStringLiteral("waiting"));
    QCOMPARE(conversation["assignedSupportDisplayName"].toString(), QString());
    QCOMPARE(conversation["unreadCount"].toInt(), 0);
    QCOMPARE(conversation["createdAt"].toString(), nowIso(m_clock));

    // A retry, and any later create, answers the one conversation there is.
    for (const QString &requestId : {QStringLiteral("c-1"), QStringLiteral("c-2")}) {
        const HttpAnswer again = create(m_bob, requestId);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json()["conversation"].toObject(), conversation);
    }
    QCOMPARE(conversations(m_bob), QJsonArray{conversation});
    QCOMPARE(messages(m_bob, conversation["id"].toString()), QJsonArray());
    const HttpAnswer ann = create(m_ann, "c-1");
    QCOMPARE(ann.status, 200);
    QCOMPARE(ann.json().value("conversation")["id"].toString(), QStringLiteral("sc_1"));

    for (const QByteArray &body :
         {QByteArray("{}"), QByteArray("[]"), QByteArray(R"({"clientRequestId":""})"),
          QByteArray(R"({"clientRequestId":7})")}) {
        const HttpAnswer refused = call("POST", "/api/v1/support/conversations", m_bob, body);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    }
    QCOMPARE(conversations(m_bob).size(), 1);
}

void TstDevSupport::messagesAfterSequence_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("sequences");
    QTest::newRow("no query") << "" << QList<qint64>{1, 2, 3};
    QTest::newRow("after 0") << "?afterSequence=0" << QList<qint64>{1, 2, 3};
    QTest::newRow("after 1") << "?afterSequence=1" << QList<qint64>{2, 3};
    QTest::newRow("after the last") << "?afterSequence=3" << QList<qint64>{};
    QTest::newRow("far ahead") << "?afterSequence=99" << QList<qint64>{};
}

void TstDevSupport::messagesAfterSequence() {
    QFETCH(QString, query);
    QFETCH(QList<qint64>, sequences);
    const QJsonArray items = messages(m_ann, "sc_1", query);
    QCOMPARE(sequencesOf(items), sequences);
    if (!items.isEmpty() && sequences.first() == 1) {
        const QJsonObject first = items[0].toObject();
        QCOMPARE(first["senderRole"].toString(), QStringLiteral("client"));
        QCOMPARE(first["senderDisplayName"].toString(), QStringLiteral("Ann Able"));
        QCOMPARE(first["createdAt"].toString(), QStringLiteral("2025-03-05T09:12:00Z"));
        QCOMPARE(first["message"].toString(), QStringLiteral("Does the carry work on console?"));
        QCOMPARE(first["attachments"].toArray(), QJsonArray());
        QCOMPARE(items[1]["senderRole"].toString(), QStringLiteral("staff"));
        QCOMPARE(items[1]["attachments"][0]["mime"].toString(), QStringLiteral("image/png"));
        QCOMPARE(items[2]["attachments"][0]["mime"].toString(), QStringLiteral("application/pdf"));
    }
    for (const char *bad : {"-1", "x", "1.5", "", "+1"}) {
        const HttpAnswer refused = call(
            "GET", QStringLiteral("/api/v1/support/conversations/sc_1/messages?afterSequence=") + bad, m_ann);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    }
}

void TstDevSupport::sendNumbersAndRecognisesRetries() {
    LiveSocket *bob = m_live.connectAs(m_bob);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(bob && ann);
    const QString id = create(m_bob, "c-1").json().value("conversation")["id"].toString();
    m_clock.advance(90'000);

    const HttpAnswer first = send(m_bob, id, {{"message", "Hello"}, {"clientRequestId", "s-1"}});
    QCOMPARE(first.status, 201);
    const QJsonObject stored = first.json()["message"].toObject();
    QVERIFY(!stored["id"].toString().isEmpty());
    QCOMPARE(stored["sequence"].toInteger(), 1);
    QCOMPARE(stored["senderRole"].toString(), QStringLiteral("client"));
    QCOMPARE(stored["senderDisplayName"].toString(), QStringLiteral("Bob Brook"));
    QCOMPARE(stored["createdAt"].toString(), nowIso(m_clock));
    QCOMPARE(stored["message"].toString(), QStringLiteral("Hello"));
    QCOMPARE(stored["attachments"].toArray(), QJsonArray());

    const HttpAnswer second = send(m_bob, id, {{"message", "Anyone?"}, {"clientRequestId", "s-2"}});
    QCOMPARE(second.status, 201);
    QCOMPARE(second.json().value("message")["sequence"].toInteger(), 2);

    // The retry of the first send, even with its text edited meanwhile,
    // answers the stored message and stores nothing.
    m_clock.advance(60'000);
    const HttpAnswer retry = send(m_bob, id, {{"message", "Hello!!"}, {"clientRequestId", "s-1"}});
    QCOMPARE(retry.status, 200);
    QCOMPARE(retry.json()["message"].toObject(), stored);
    QCOMPARE(sequencesOf(messages(m_bob, id)), (QList<qint64>{1, 2}));
    QCOMPARE(messages(m_bob, id)[0].toObject(), stored);
    // The customer's own messages are never unread.
    QCOMPARE(unreadOf(m_bob), 0);
    // Sequences are the conversation's own: Ann's go on from her 3.
    QCOMPARE(send(m_ann, "sc_1", {{"message", "Thanks"}, {"clientRequestId", "s-1"}})
                 .json()
                 .value("message")["sequence"]
                 .toInteger(),
             4);

    // Each stored send is heard once by its own account's sockets.
    const QList<QJsonObject> events = m_live.settled(bob)->of("support.message.created");
    QCOMPARE(events.size(), 2);
    QCOMPARE(withoutId(events[0]), (QJsonObject{{"type", "support.message.created"},
                                                {"supportConversationId", id},
                                                {"messageId", stored["id"]},
                                                {"sequence", 1}}));
    QCOMPARE(m_live.settled(ann)->count("support.message.created"), 1);
}

void TstDevSupport::sendRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const auto ids = [](int count, const QString &id) {
        QJsonArray list;
        for (int i = 0; i < count; ++i)
            list.append(QJsonObject{{"id", id}});
        return list;
    };
    QTest::newRow("empty") << QJsonObject{{"message", ""}, {"clientRequestId", "r"}} << 400
                           << "MESSAGE_REQUIRED";
    QTest::newRow("blank, no list") << QJsonObject{{"message", " \n\t "}, {"clientRequestId", "r"}} << 400
                                    << "MESSAGE_REQUIRED";
    QTest::newRow("no message, empty list")
        << QJsonObject{{"attachments", QJsonArray{}}, {"clientRequestId", "r"}} << 400 << "MESSAGE_REQUIRED";
    QTest::newRow("4001 characters") << QJsonObject{{"message", QString(4001, 'x')}, {"clientRequestId", "r"}}
                                     << 400 << "MESSAGE_TOO_LONG";
    QTest::newRow("message not text")
        << QJsonObject{{"message", 5}, {"clientRequestId", "r"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("no request id") << QJsonObject{{"message", "hi"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("attachments not a list")
        << QJsonObject{{"message", "hi"}, {"attachments", "att_1"}, {"clientRequestId", "r"}} << 400
        << "INVALID_REQUEST";
    QTest::newRow("unknown attachment")
        << QJsonObject{{"message", "hi"}, {"attachments", ids(1, "att_404")}, {"clientRequestId", "r"}} << 400
        << "ATTACHMENT_NOT_FOUND";
    // What staff sent is not the customer's to send on.
    QTest::newRow("staff's attachment")
        << QJsonObject{{"message", "hi"}, {"attachments", ids(1, "att_1")}, {"clientRequestId", "r"}} << 400
        << "ATTACHMENT_NOT_FOUND";
    QTest::newRow("six attachments") << QJsonObject{{"message", "hi"},
                                                    {"attachments", ids(6, "att_1")},
                                                    {"clientRequestId", "r"}}
                                     << 400 << "TOO_MANY_ATTACHMENTS";
    QTest::newRow("4000 characters") << QJsonObject{{"message", QString(4000, 'x')}, {"clientRequestId", "r"}}
                                     << 201 << "";
}

void TstDevSupport::sendRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpAnswer answer = send(m_ann, "sc_1", body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(messages(m_ann, "sc_1").size(), status == 201 ? 4 : 3);
    // A refused send does not take its request id: the corrected retry goes in.
    if (status != 201) {
        QCOMPARE(send(m_ann, "sc_1", {{"message", "fixed"}, {"clientRequestId", "r"}}).status, 201);
        QCOMPARE(messages(m_ann, "sc_1").last()["message"].toString(), QStringLiteral("fixed"));
    }
}

void TstDevSupport::readMarksCountTheStaffMessagesAfterThem() {
    const QJsonArray seeded = messages(m_ann, "sc_1");
    QCOMPARE(unreadOf(m_ann), 1);
    QCOMPARE(dev("/dev/support/reply", {{"account", "acct_ann"}, {"message", "Anything else?"}}).status, 200);
    QCOMPARE(unreadOf(m_ann), 2);
    // The customer's own message in between counts for nothing.
    QCOMPARE(send(m_ann, "sc_1", {{"message", "Reading"}, {"clientRequestId", "r1"}}).status, 201);
    QCOMPARE(unreadOf(m_ann), 2);
    const QJsonArray all = messages(m_ann, "sc_1");
    QCOMPARE(all.size(), 5);

    const auto readThrough = [&](const QJsonValue &message) {
        return call("POST", "/api/v1/support/conversations/sc_1/read", m_ann,
                    compact({{"throughMessageId", message["id"]}}));
    };
    HttpAnswer marked = readThrough(seeded[2]);
    QCOMPARE(marked.status, 200);
    QCOMPARE(marked.json(), (QJsonObject{{"ok", true}, {"unreadCount", 1}}));
    QCOMPARE(unreadOf(m_ann), 1);
    // A late marking of an older message keeps the newer mark.
    QCOMPARE(readThrough(seeded[0]).json()["unreadCount"].toInt(), 1);
    QCOMPARE(unreadOf(m_ann), 1);
    QCOMPARE(readThrough(all[4]).json()["unreadCount"].toInt(), 0);
    QCOMPARE(conversations(m_ann).at(0)["unreadCount"].toInt(), 0);
    QCOMPARE(dev("/dev/support/reply", {{"account", "acct_ann"}, {"message", "Ping"}}).status, 200);
    QCOMPARE(unreadOf(m_ann), 1);
}

void TstDevSupport::readRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown id") << compact({{"throughMessageId", "sm_999"}}) << "MESSAGE_NOT_FOUND";
    QTest::newRow("no id") << QByteArray("{}") << "MESSAGE_NOT_FOUND";
    QTest::newRow("sequence, not id") << compact({{"throughMessageId", 3}}) << "MESSAGE_NOT_FOUND";
    QTest::newRow("other conversation's") << QByteArray() << "MESSAGE_NOT_FOUND";
    QTest::newRow("not an object") << QByteArray("[]") << "INVALID_REQUEST";
}

void TstDevSupport::readRefusals() {
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    if (body.isEmpty()) {
        const QString bobs = create(m_bob, "c").json().value("conversation")["id"].toString();
        const HttpAnswer sent = send(m_bob, bobs, {{"message", "mine"}, {"clientRequestId", "b"}});
        body = compact({{"throughMessageId", sent.json().value("message")["id"]}});
    }
    const HttpAnswer refused = call("POST", "/api/v1/support/conversations/sc_1/read", m_ann, body);
    QCOMPARE(refused.status, 400);
    QCOMPARE(refused.json()["error"].toString(), code);
    QCOMPARE(unreadOf(m_ann), 1);
}

void TstDevSupport::staffReplyReachesTheLiveSocket() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);
    const HttpAnswer reply =
        dev("/dev/support/reply",
            {{"account", "acct_ann"},
             {"message", "Here is the screenshot"},
             {"attachments", QJsonArray{QJsonObject{{"sample", "png"}, {"name", "proof.png"}},
                                        QJsonObject{{"name", "notes.txt"}, {"data", "bm90ZXM="}}}}});
    QCOMPARE(reply.status, 200);
    const QJsonObject stored = reply.json()["message"].toObject();
    QCOMPARE(stored["sequence"].toInteger(), 4);
    QCOMPARE(stored["senderRole"].toString(), QStringLiteral("staff"));
    QCOMPARE(stored["senderDisplayName"].toString(), agent);
    QCOMPARE(reply.json().value("conversation")["unreadCount"].toInt(), 2);
    const QJsonArray files = stored["attachments"].toArray();
    QCOMPARE(files.size(), 2);
    QCOMPARE(files[0]["name"].toString(), QStringLiteral("proof.png"));
    QCOMPARE(files[0]["mime"].toString(), QStringLiteral("image/png"));
    QCOMPARE(files[1].toObject().value("size").toInt(), 5);
    QCOMPARE(files[1]["mime"].toString(), QStringLiteral("text/plain"));
    const HttpAnswer file = call("GET", "/api/v1/support/attachments/" + files[1]["id"].toString(), m_ann);
    QCOMPARE(file.status, 200);
    QCOMPARE(file.contentType, QByteArray("text/plain"));
    QCOMPARE(file.body, QByteArray("notes"));
    QCOMPARE(messages(m_ann, "sc_1", "?afterSequence=3"), QJsonArray{stored});

    const QList<QJsonObject> events = m_live.settled(ann)->of("support.message.created");
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0]["id"], reply.json().value("event")["id"]);
    QCOMPARE(withoutId(events[0]), (QJsonObject{{"type", "support.message.created"},
                                                {"supportConversationId", "sc_1"},
                                                {"messageId", stored["id"]},
                                                {"sequence", 4}}));
    QCOMPARE(reply.json().value("event")["delivered"].toInt(), 1);
    QCOMPARE(m_live.settled(bob)->count("support.message.created"), 0);

    // Staff may reach out first: Bob gets a conversation with their word.
    const HttpAnswer first = dev("/dev/support/reply", {{"account", "acct_bob"}, {"message", "Welcome!"}});
    QCOMPARE(first.status, 200);
    const QJsonArray bobs = conversations(m_bob);
    QCOMPARE(bobs.size(), 1);
    QCOMPARE(bobs[0]["unreadCount"].toInt(), 1);
    QCOMPARE(m_live.settled(bob)->of("support.message.created").value(0)["supportConversationId"],
             bobs[0]["id"]);
}

void TstDevSupport::staffReplyRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QJsonArray six;
    for (int i = 0; i < 6; ++i)
        six.append(QJsonObject{{"sample", "png"}});
    QTest::newRow("nothing to say") << QJsonObject{{"account", "acct_ann"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("blank") << QJsonObject{{"message", "  "}} << 400 << "INVALID_REQUEST";
    QTest::newRow("too long") << QJsonObject{{"message", QString(4001, 'x')}} << 400 << "INVALID_REQUEST";
    QTest::newRow("misspelt key") << QJsonObject{{"message", "hi"}, {"acount", "acct_ann"}} << 400
                                  << "INVALID_REQUEST";
    QTest::newRow("six files") << QJsonObject{{"message", "hi"}, {"attachments", six}} << 400
                               << "INVALID_REQUEST";
    QTest::newRow("unknown sample") << QJsonObject{{"attachments",
                                                    QJsonArray{QJsonObject{{"sample", "gif"}}}}}
                                    << 400 << "INVALID_REQUEST";
    QTest::newRow("text named as an image")
        << QJsonObject{{"attachments", QJsonArray{QJsonObject{{"name", "a.png"}, {"data", "bm90ZXM="}}}}}
        << 415 << "ATTACHMENT_TYPE_NOT_ALLOWED";
    QTest::newRow("unknown account") << QJsonObject{{"account", "acct_nobody"}, {"message", "hi"}} << 404
                                     << "ACCOUNT_NOT_FOUND";
}

void TstDevSupport::staffReplyRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    if (!body.contains("account"))
        body.insert("account", "acct_ann");
    const HttpAnswer refused = dev("/dev/support/reply", body);
    QCOMPARE(refused.status, status);
    QCOMPARE(refused.json()["error"].toString(), code);
    QCOMPARE(messages(m_ann, "sc_1").size(), 3);
    QCOMPARE(conversations(m_bob).size(), 0);
}

void TstDevSupport::statusControlTakesAndReleasesTheConversation() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    HttpAnswer taken =
        dev("/dev/support/status",
            {{"account", "acct_ann"}, {"status", "handling"}, {"assignedSupportDisplayName", "Leo"}});
    QCOMPARE(taken.status, 200);
    QCOMPARE(conversations(m_ann).at(0)["status"].toString(), QStringLiteral("handling"));
    QCOMPARE(conversations(m_ann).at(0)["assignedSupportDisplayName"].toString(), QStringLiteral("Leo"));
    QCOMPARE(withoutId(m_live.settled(ann)->of("support.conversation.updated").value(0)),
             (QJsonObject{{"type", "support.conversation.updated"}, {"supportConversationId", "sc_1"}}));
    // The agent who took it answers.
    QCOMPARE(dev("/dev/support/reply", {{"account", "acct_ann"}, {"message", "Leo here"}})
                 .json()
                 .value("message")["senderDisplayName"]
                 .toString(),
             QStringLiteral("Leo"));

    QCOMPARE(dev("/dev/support/status", {{"account", "acct_ann"}, {"status", "waiting"}}).status, 200);
    QCOMPARE(conversations(m_ann).at(0)["status"].toString(), QStringLiteral("waiting"));
    QCOMPARE(conversations(m_ann).at(0)["assignedSupportDisplayName"].toString(), QString());
    QCOMPARE(dev("/dev/support/reply", {{"account", "acct_ann"}, {"message", "Back later"}})
                 .json()
                 .value("message")["senderDisplayName"]
                 .toString(),
             agent);

    for (const QJsonObject &bad :
         {QJsonObject{{"account", "acct_ann"}, {"status", "handling"}},
          QJsonObject{{"account", "acct_ann"}, {"status", "handling"}, {"assignedSupportDisplayName", " "}},
          QJsonObject{{"account", "acct_ann"}, {"status", "waiting"}, {"assignedSupportDisplayName", "Leo"}},
          QJsonObject{{"account", "acct_ann"}, {"status", "closed"}}}) {
        const HttpAnswer refused = dev("/dev/support/status", bad);
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    }
    const HttpAnswer none = dev("/dev/support/status", {{"account", "acct_bob"}, {"status", "waiting"}});
    QCOMPARE(none.status, 404);
    QCOMPARE(none.json()["error"].toString(), QStringLiteral("CONVERSATION_NOT_FOUND"));
    QCOMPARE(conversations(m_ann).at(0)["status"].toString(), QStringLiteral("waiting"));
}

void TstDevSupport::storeThenFailKeepsTheMessageForTheRetry() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    QCOMPARE(dev("/dev/support/store-then-fail", {}).status, 200);
    QCOMPARE(dev("/dev/support/store-then-fail", {{"times", 2}}).status, 400);
    // A refused send does not use it up.
    QCOMPARE(send(m_ann, "sc_1", {{"message", ""}, {"clientRequestId", "x"}}).status, 400);

    const HttpAnswer failed =
        send(m_ann, "sc_1", {{"message", "Did this arrive?"}, {"clientRequestId", "s-1"}});
    QCOMPARE(failed.status, 500);
    QCOMPARE(failed.json()["error"].toString(), QStringLiteral("DEV_FAULT"));
    const QJsonArray listed = messages(m_ann, "sc_1", "?afterSequence=3");
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0]["message"].toString(), QStringLiteral("Did this arrive?"));

    const HttpAnswer retry =
        send(m_ann, "sc_1", {{"message", "Did this arrive?"}, {"clientRequestId", "s-1"}});
    QCOMPARE(retry.status, 200);
    QCOMPARE(retry.json()["message"].toObject(), listed[0].toObject());
    // Armed for one send only.
    QCOMPARE(send(m_ann, "sc_1", {{"message", "Next"}, {"clientRequestId", "s-2"}}).status, 201);
    QCOMPARE(messages(m_ann, "sc_1").size(), 5);
    QCOMPARE(m_live.settled(ann)->count("support.message.created"), 2);
}

void TstDevSupport::resetRestoresTheFixture() {
    const QString bobs = create(m_bob, "c").json().value("conversation")["id"].toString();
    QCOMPARE(send(m_bob, bobs, {{"message", "hi"}, {"clientRequestId", "b"}}).status, 201);
    QCOMPARE(dev("/dev/support/reply", {{"account", "acct_ann"}, {"message", "more"}}).status, 200);
    QCOMPARE(dev("/dev/support/status", {{"account", "acct_ann"}, {"status", "waiting"}}).status, 200);
    QCOMPARE(dev("/dev/support/progress", {{"failure", 500}}).status, 200);
    QCOMPARE(dev("/dev/support/store-then-fail", {}).status, 200);

    QCOMPARE(m_harness.send("POST", "/dev/reset", "{}").status, 200);
    m_ann = m_harness.signIn("ann@quolm.test", "ann-secret");
    m_bob = m_harness.signIn("bob@quolm.test", "bob-secret");
    QCOMPARE(conversations(m_bob), QJsonArray());
    const QJsonArray ann = conversations(m_ann);
    QCOMPARE(ann.size(), 1);
    QCOMPARE(ann[0]["id"].toString(), QStringLiteral("sc_1"));
    QCOMPARE(ann[0]["status"].toString(), QStringLiteral("handling"));
    QCOMPARE(ann[0]["unreadCount"].toInt(), 1);
    QCOMPARE(sequencesOf(messages(m_ann, "sc_1")), (QList<qint64>{1, 2, 3}));
    QCOMPARE(call("GET", "/api/v1/support/workspace/customer-progress", m_ann).status, 200);
    QCOMPARE(send(m_ann, "sc_1", {{"message", "after reset"}, {"clientRequestId", "b"}}).status, 201);
}

void TstDevSupport::fixtureProblems_data() {
    QTest::addColumn<QJsonValue>("section");
    QTest::addColumn<QString>("problem");
    const QJsonObject good = supportSection();
    const auto conversationWith = [&](const char *key, const QJsonValue &value) {
        QJsonObject section = good;
        QJsonArray list = section["conversations"].toArray();
        QJsonObject conversation = list[0].toObject();
        conversation.insert(QLatin1String(key), value);
        list.replace(0, conversation);
        section.insert("conversations", list);
        return QJsonValue(section);
    };
    const auto messageWith = [&](const char *key, const QJsonValue &value) {
        QJsonArray list = good["conversations"][0]["messages"].toArray();
        QJsonObject message = list[1].toObject();
        message.insert(QLatin1String(key), value);
        list.replace(1, message);
        return conversationWith("messages", list);
    };
    QJsonObject twice = good;
    twice.insert("conversations", QJsonArray{good["conversations"][0], good["conversations"][0]});
    QTest::newRow("not an object") << QJsonValue(QJsonArray{}) << "\"support\" must be";
    QTest::newRow("unknown account") << conversationWith("account", "acct_zed")
                                     << "\"support.conversations[0].account\"";
    QTest::newRow("account twice") << QJsonValue(twice) << "\"support.conversations[1].account\"";
    QTest::newRow("bad status") << conversationWith("status", "open")
                                << "\"support.conversations[0].status\"";
    QTest::newRow("more unread than staff messages")
        << conversationWith("unread", 3) << "\"support.conversations[0].unread\"";
    QTest::newRow("bad role") << messageWith("senderRole", "support")
                              << "\"support.conversations[0].messages[1].senderRole\"";
    QTest::newRow("bad file") << messageWith("attachments",
                                             QJsonArray{QJsonObject{{"name", "a.exe"}, {"data", "TVqQ"}}})
                              << "\"support.conversations[0].messages[1].attachments\"";
    QJsonObject badProgress = good;
    badProgress.insert("progress",
                       QJsonArray{QJsonObject{{"account", "acct_ann"},
                                              {"items", QJsonArray{QJsonObject{{"status", "open"}}}}}});
    QTest::newRow("progress item without id") << QJsonValue(badProgress) << "\"support.progress[0]\"";
}

void TstDevSupport::fixtureProblems() {
    QFETCH(QJsonValue, section);
    QFETCH(QString, problem);
    QJsonObject broken = fixtureObject();
    broken.insert("support", section);
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), compact(broken)));
    const HttpAnswer reset = m_harness.send("POST", "/dev/reset", "{}");
    QCOMPARE(reset.status, 500);
    QCOMPARE(reset.json()["error"].toString(), QStringLiteral("FIXTURE_INVALID"));
    QVERIFY2(reset.json()["message"].toString().contains(problem),
             qPrintable(reset.json()["message"].toString()));
    // The world in place stays as it was.
    QCOMPARE(unreadOf(m_ann), 1);
    QCOMPARE(messages(m_ann, "sc_1").size(), 3);
}

QTEST_GUILESS_MAIN(TstDevSupport)
#include "tst_devsupport.moc"
