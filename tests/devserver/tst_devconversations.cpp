// The order conversations as the stand-in core API lists them to a signed-in
// customer: unread counts, the summaries, a conversation with its policy, read
// marking, and the control that changes an order's chat silently.

#include "ChatWorld.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::test::chatworld;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

class TstDevConversations : public QObject, public quolm::test::ChatWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void unreadAndConversationsFromTheFixture();
    void readMarkingLowersUnread();
    // QtTest pairs a test with the slot of the same name ending in _data and runs the test once
    // per row. The two names have to change together, or QFETCH finds no columns.
    void readRefusals_data();
    void readRefusals();
    void conversationAnswers_data();
    void conversationAnswers();
    void orderChatControlChangesThePolicy();
    void orderChatControlRefusals_data();
    void orderChatControlRefusals();
};

void TstDevConversations::unreadAndConversationsFromTheFixture() {
    // The expected numbers are the fixture's: 2 unread team messages and 1 unread support message,
    // both of order 6, which give the total of 3.
    const QJsonObject counts = unread(m_ann);
    QCOMPARE(counts["totalUnread"].toInt(), 3);
    QCOMPARE(counts["teamUnread"].toInt(), 2);
    QCOMPARE(counts["supportUnread"].toInt(), 1);
    // Only conversations with something unread are listed, with the order's
    // id as the order record has it (a number here).
    QCOMPARE(unreadItems(counts), (QMap<QString, int>{{"6:team", 2}, {"6:support", 1}}));
    // The keys built by unreadItems() are text, so they cannot tell the number 6 from the text
    // "6". QJsonValue reports every JSON number as a double, hence isDouble().
    QVERIFY(counts["items"][0]["serviceOrderId"].isDouble());

    const QJsonArray summaries =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), m_ann).json()["items"].toArray();
    // Keyed by order and channel so that the checks do not depend on the order of the list. QMap
    // returns its keys sorted, which is why "6:support" is expected before "6:team".
    QMap<QString, QJsonObject> byPair;
    for (const QJsonValue &summary : summaries)
        byPair.insert(idOf(summary["serviceOrderId"]) + ':' + summary["channel"].toString(),
                      summary.toObject());
    // Order 7 has no messages and no summary; the odd id's conversation is
    // read but still summed up.
    QCOMPARE(byPair.keys(), (QStringList{"6:support", "6:team", oddId + ":support"}));
    // The whole object is compared, so a summary with an extra or a missing field fails too. The
    // last message is the newest one of the conversation, with the role and the name of its
    // sender.
    QCOMPARE(byPair["6:team"], (QJsonObject{{"serviceOrderId", 6},
                                            {"channel", "team"},
                                            {"unreadCount", 2},
                                            {"lastMessageAt", "2025-03-02T09:05:00Z"},
                                            {"lastMessage", "GG"},
                                            {"senderRole", "worker"},
                                            {"senderDisplayName", "Kestrel"}}));
    QCOMPARE(byPair["6:support"]["senderDisplayName"].toString(), agent);
    // Cyrillic text shows that the summary carries the message through JSON unharmed.
    QCOMPARE(byPair["6:support"]["lastMessage"].toString(), QStringLiteral("Здравствуйте! How can we help?"));
    // Summaries differ from the unread items here: a conversation with a count of 0 still has its
    // summary.
    QCOMPARE(byPair[oddId + ":support"]["unreadCount"].toInt(), 0);
    // toString() gives an empty string for a JSON number, so this also proves that a text id stays
    // text in the answer.
    QCOMPARE(byPair[oddId + ":support"]["serviceOrderId"].toString(), oddId);

    // Another account sees none of it; no token is refused.
    QCOMPARE(
        unread(m_bob),
        (QJsonObject{{"totalUnread", 0}, {"teamUnread", 0}, {"supportUnread", 0}, {"items", QJsonArray{}}}));
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), m_bob).json()["items"].toArray(),
             QJsonArray{});
    // An empty token stands for a customer who is not signed in.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/unread"), QString()).status, 401);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), QString()).status, 401);
}

// Moves the read mark of one conversation step by step, so the order of the calls matters: the
// team count goes 2, 1, 0, stays 0 after an older id and after the customer's own message, then
// rises to 1. The log at the end keeps the JSON type of each message id as sent, text for the
// first marking and numbers for the other two, while the order id is the number 6 although the
// path carried it as text.
void TstDevConversations::readMarkingLowersUnread() {
    // Messages come oldest first, so index 4 is the newest. Fetching them does not mark them read:
    // the counts below still start from the fixture's 2.
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    // Guards the fixed indices used below; past the end, a const QJsonArray would give undefined
    // values instead of ids.
    QCOMPARE(team.size(), 5);

    // Through the first unread one (the id as text): one left.
    QCOMPARE(markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", idOf(team[2]["id"])}})
                 .status,
             200);
    // Two messages follow team[2], yet only one is left unread. The newest, "GG", comes from a
    // worker and counts, so the one between them does not.
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 1);
    // One team message and the untouched support message make 2.
    QCOMPARE(unread(m_ann)["totalUnread"].toInt(), 2);

    // Through the newest (the id as the answer gave it): the conversation
    // leaves the unread items, the support one stays.
    const HttpAnswer last =
        markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team[4]["id"]}});
    QCOMPARE(last.status, 200);
    QCOMPARE(last.json(), (QJsonObject{{"ok", true}}));
    QCOMPARE(unreadItems(unread(m_ann)), (QMap<QString, int>{{"6:support", 1}}));

    // An older id later does not bring the read messages back.
    QCOMPARE(markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team[0]["id"]}}).status,
             200);
    // The mark stays at the furthest id it has reached. If it moved back to team[0], the messages
    // after it would count again.
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);

    // A staff message after the mark is unread again; the customer's own
    // message is not.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/orders/6/messages"), m_ann,
                  compact({{"message", "Thanks"}, {"channel", "team"}}))
                 .status,
             201);
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);
    // The client's API can post only as the signed-in customer, so the staff side of the
    // conversation is played through a /dev control.
    QCOMPARE(dev(QStringLiteral("/dev/messages/post"),
                 {{"order", 6}, {"channel", "team"}, {"from", "team"}, {"message", "See you"}})
                 .status,
             200);
    // Only the message posted after the mark counts. A result of 3 would mean that the mark had
    // been lost.
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 1);

    // Every accepted marking is logged as it was sent, oldest first.
    QCOMPARE(
        reads(),
        (QJsonArray{
            QJsonObject{
                {"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", idOf(team[2]["id"])}},
            QJsonObject{{"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", team[4]["id"]}},
            QJsonObject{{"serviceOrderId", 6}, {"channel", "team"}, {"throughMessageId", team[0]["id"]}}}));

    // The odd id is decoded from the path.
    const QJsonArray odd = items(oddPath, QStringLiteral("support"));
    // Guards odd[1], the newest message of this conversation.
    QCOMPARE(odd.size(), 2);
    QCOMPARE(markRead(oddPath, {{"channel", "support"}, {"throughMessageId", odd[1]["id"]}}).status, 200);
    // The request carried the percent-encoded form in its path, while the log has to show the
    // decoded id, as text and not as a number.
    QCOMPARE(reads().last()["serviceOrderId"].toString(), oddId);
}

// Each row spoils one thing and keeps the rest valid, so that the expected code can come only from
// that one thing. A body or channel that cannot be used gives 400, a message or order that cannot
// be found gives 404, and a missing token gives 401.
void TstDevConversations::readRefusals_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("orderPath");
    // Bodies are raw bytes because some rows are not valid JSON, or not an object, and could not
    // be built from a QJsonObject.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // {team0}..{team4} and {support1} stand for the ids the fixture's
    // messages got.
    QTest::newRow("no channel") << "ann"
                                << "6" << QByteArray(R"({"throughMessageId":{team4}})") << 400
                                << "INVALID_CHANNEL";
    QTest::newRow("another channel") << "ann"
                                     << "6" << QByteArray(R"({"channel":"voice","throughMessageId":{team4}})")
                                     << 400 << "INVALID_CHANNEL";
    // This array has no channel either, but the shape of the body is judged first: the code is
    // INVALID_REQUEST, not INVALID_CHANNEL.
    QTest::newRow("not an object") << "ann"
                                   << "6" << QByteArray(R"(["team",{team4}])") << 400 << "INVALID_REQUEST";
    QTest::newRow("not JSON") << "ann"
                              << "6" << QByteArray("channel=team") << 400 << "INVALID_REQUEST";
    QTest::newRow("no id") << "ann"
                           << "6" << QByteArray(R"({"channel":"team"})") << 400 << "INVALID_REQUEST";
    // A null id is treated like a missing one, as a bad request. An id that is present but matches
    // no message gives 404 in the rows below.
    QTest::newRow("null id") << "ann"
                             << "6" << QByteArray(R"({"channel":"team","throughMessageId":null})") << 400
                             << "INVALID_REQUEST";
    // The id belongs to a real message of the same order, so this shows that the lookup stays
    // within the named channel.
    QTest::newRow("id of the other channel")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{support1}})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("unknown id") << "ann"
                                << "6" << QByteArray(R"({"channel":"team","throughMessageId":999})") << 404
                                << "MESSAGE_NOT_FOUND";
    // If the newest team message had the id 12, this would send 12.5. Cutting the fraction off
    // would find message 12 and mark the conversation read.
    QTest::newRow("fraction of an id")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}.5})") << 404
        << "MESSAGE_NOT_FOUND";
    // An id sent as text is accepted elsewhere in these tests, but it has to match exactly: the
    // leading space is not trimmed away.
    QTest::newRow("id text with a space")
        << "ann"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":" {team4}"})") << 404
        << "MESSAGE_NOT_FOUND";
    // Order 7 is Ann's own, so the order is found and only the message is missing.
    QTest::newRow("conversation without messages")
        << "ann"
        << "7" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 404
        << "MESSAGE_NOT_FOUND";
    QTest::newRow("unknown order") << "ann"
                                   << "8" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})")
                                   << 404 << "ORDER_NOT_FOUND";
    // Bob gets the same answer as for an order that does not exist, so the answer does not tell
    // him that order 6 is there.
    QTest::newRow("another account's order")
        << "bob"
        << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("no token") << ""
                              << "6" << QByteArray(R"({"channel":"team","throughMessageId":{team4}})") << 401
                              << "AUTH_REQUIRED";
}

// Fills the real ids into the row's body, sends it as the row's customer, and checks the answer
// and then that Ann's unread counts and the log are as before. The ids have to be fetched first,
// since the server hands them out at run time.
void TstDevConversations::readRefusals() {
    QFETCH(QString, who);
    QFETCH(QString, orderPath);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    const QJsonArray support = items(QStringLiteral("6"), QStringLiteral("support"));
    QCOMPARE(team.size(), 5);
    // With an id of 12 for the newest message, {"throughMessageId":{team4}} becomes
    // {"throughMessageId":12}. Until then the placeholder's braces keep the body from being valid
    // JSON.
    for (int i = 0; i < 5; ++i)
        body.replace("{team" + QByteArray::number(i) + '}', idOf(team[i]["id"]).toLatin1());
    body.replace("{support1}", idOf(support[1]["id"]).toLatin1());
    // Ann's counts are watched even in the rows sent as Bob or without a token, because the
    // conversation they aim at is hers.
    const QJsonObject before = unread(m_ann);

    const HttpAnswer answer = call("POST", QStringLiteral("/api/v1/orders/%1/messages/read").arg(orderPath),
                                   who == QLatin1String("ann")   ? m_ann
                                   : who == QLatin1String("bob") ? m_bob
                                                                 : QString(),
                                   body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    // Nothing was read, nothing was logged.
    QCOMPARE(unread(m_ann), before);
    // The log can be expected empty because no marking is accepted in this test and each row
    // starts anew.
    QCOMPARE(reads(), QJsonArray{});
}

// Successful rows list the full texts and policy; refused rows leave both empty, since the test
// stops after the error code for them.
void TstDevConversations::conversationAnswers_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<int>("status");
    // Empty for successful rows: an answer without an "error" field reads as an empty string.
    QTest::addColumn<QString>("code");
    // The texts of the items, oldest first, and the policy.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QJsonObject>("policy");

    // A JSON null, not a missing field: the policy has to name all its fields even when they hold
    // nothing.
    const QJsonValue null(QJsonValue::Null);
    QTest::newRow("team of 6") << "ann"
                               << "/api/v1/orders/6/messages?channel=team" << 200 << ""
                               << QStringList{"Queue is up", "On my way",
                                              QStringLiteral("¿Listo para la segunda ronda?"),
                                              QStringLiteral("Sí"), "GG"}
                               << QJsonObject{{"channel", "team"},
                                              {"writable", true},
                                              {"writableUntil", "2025-03-04T12:00:00Z"},
                                              {"readOnlyReason", null}};
    QTest::newRow("support of 6") << "ann"
                                  << "/api/v1/orders/6/messages?channel=support" << 200 << ""
                                  << QStringList{"Hi support",
                                                 QStringLiteral("Здравствуйте! How can we help?")}
                                  << QJsonObject{{"channel", "support"},
                                                 {"writable", true},
                                                 {"writableUntil", null},
                                                 {"readOnlyReason", null}};
    // An order without messages still answers 200 with an empty list, although marking such a
    // conversation read gives 404. The policy tells the client why it cannot write.
    QTest::newRow("team without a team")
        << "ann"
        << "/api/v1/orders/7/messages?channel=team" << 200 << "" << QStringList{}
        << QJsonObject{{"channel", "team"},
                       {"writable", false},
                       {"writableUntil", null},
                       {"readOnlyReason", "TEAM_CHAT_NO_ACTIVE_TEAM"}};
    // Support's policy never carries the team chat's reason.
    QTest::newRow("support closed") << "ann"
                                    << "/api/v1/orders/7/messages?channel=support" << 200 << ""
                                    << QStringList{}
                                    << QJsonObject{{"channel", "support"},
                                                   {"writable", false},
                                                   {"writableUntil", null},
                                                   {"readOnlyReason", null}};
    // %73 is the letter s, so the channel decodes to "support". The query has to be decoded before
    // the channel is compared.
    QTest::newRow("odd id, encoded channel")
        << "ann"
        << "/api/v1/orders/" + oddPath + "/messages?channel=%73upport" << 200 << ""
        << QStringList{"Question", QStringLiteral("回答")}
        << QJsonObject{
               {"channel", "support"}, {"writable", true}, {"writableUntil", null}, {"readOnlyReason", null}};
    QTest::newRow("no channel") << "ann"
                                << "/api/v1/orders/6/messages" << 400 << "INVALID_CHANNEL" << QStringList{}
                                << QJsonObject{};
    // An empty channel is refused just like a missing one; there is no default channel.
    QTest::newRow("empty channel") << "ann"
                                   << "/api/v1/orders/6/messages?channel=" << 400 << "INVALID_CHANNEL"
                                   << QStringList{} << QJsonObject{};
    // Channel names are compared with regard to case.
    QTest::newRow("another channel") << "ann"
                                     << "/api/v1/orders/6/messages?channel=Team" << 400 << "INVALID_CHANNEL"
                                     << QStringList{} << QJsonObject{};
    QTest::newRow("unknown order") << "ann"
                                   << "/api/v1/orders/8/messages?channel=team" << 404 << "ORDER_NOT_FOUND"
                                   << QStringList{} << QJsonObject{};
    // Decoding this path once gives the literal text so%20%237, which names no order. A second
    // decoding would turn it into "so #7", so the 404 shows that the path is decoded only once.
    QTest::newRow("undecoded odd id") << "ann"
                                      << "/api/v1/orders/so%2520%25237/messages?channel=team" << 404
                                      << "ORDER_NOT_FOUND" << QStringList{} << QJsonObject{};
    QTest::newRow("another account's order") << "bob"
                                             << "/api/v1/orders/6/messages?channel=team" << 404
                                             << "ORDER_NOT_FOUND" << QStringList{} << QJsonObject{};
    QTest::newRow("no token") << ""
                              << "/api/v1/orders/6/messages?channel=team" << 401 << "AUTH_REQUIRED"
                              << QStringList{} << QJsonObject{};
}

// Checks the status, type and error code for every row, then for successful ones the policy and
// each message in turn.
void TstDevConversations::conversationAnswers() {
    QFETCH(QString, who);
    QFETCH(QString, pathAndQuery);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QStringList, texts);
    QFETCH(QJsonObject, policy);

    const HttpAnswer answer = call("GET", pathAndQuery,
                                   who == QLatin1String("ann")   ? m_ann
                                   : who == QLatin1String("bob") ? m_bob
                                                                 : QString());
    QCOMPARE(answer.status, status);
    // Checked before the early return, so refusals have to be JSON as well.
    QVERIFY(answer.contentType.startsWith("application/json"));
    QCOMPARE(answer.json()["error"].toString(), code);
    if (status != 200)
        return;
    QCOMPARE(answer.json()["policy"].toObject(), policy);
    QStringList seen;
    // Starting from 0 also requires the first id to be positive.
    qint64 previousId = 0;
    for (const QJsonValue &item : answer.json()["items"].toArray()) {
        seen.append(item["message"].toString());
        // QJsonObject returns its keys sorted, hence the alphabetical list. It is the exact set,
        // so a field added to the messages has to be added here too.
        QCOMPARE(item.toObject().keys(),
                 (QStringList{"createdAt", "id", "message", "senderDisplayName", "senderRole"}));
        // Ids are numbers that grow with every message.
        QVERIFY(item["id"].isDouble());
        // Strictly greater, which rules out repeated ids and a list in the wrong order. Read
        // marking relies on this growth, since a mark covers everything up to its id.
        QVERIFY(item["id"].toInteger() > previousId);
        previousId = item["id"].toInteger();
    }
    QCOMPARE(seen, texts);
}

// Changes the chat fields of an order three times and looks at the result through the policy, the
// order itself and an attempt to send. The live socket is opened first because the last check
// needs it to have been listening during all the changes.
void TstDevConversations::orderChatControlChangesThePolicy() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const QString policyPath = QStringLiteral("/api/v1/orders/6/messages?channel=%1");
    // Read before the first change, to show later that the control leaves the order's time of
    // update alone.
    const QString updatedAt = call("GET", QStringLiteral("/api/v1/client/orders/6"), m_ann)
                                  .json()
                                  .value("order")["updatedAt"]
                                  .toString();

    // Sets every chat field at once. Null is a valid value for the end time and means that there
    // is none.
    const HttpAnswer closed =
        dev(QStringLiteral("/dev/orders/chat"), {{"id", 6},
                                                 {"teamChatWritable", false},
                                                 {"teamChatWritableUntil", QJsonValue::Null},
                                                 {"teamChatReadOnlyReason", "TEAM_CHAT_PAUSED"},
                                                 {"supportAvailable", false}});
    QCOMPARE(closed.status, 200);
    QCOMPARE(closed.json().value("order")["teamChatReadOnlyReason"].toString(),
             QStringLiteral("TEAM_CHAT_PAUSED"));
    QCOMPARE(call("GET", policyPath.arg("team"), m_ann).json()["policy"].toObject(),
             (QJsonObject{{"channel", "team"},
                          {"writable", false},
                          {"writableUntil", QJsonValue::Null},
                          {"readOnlyReason", "TEAM_CHAT_PAUSED"}}));
    // Compared with QJsonValue(false) rather than read with toBool(), which would turn a missing
    // field into false as well.
    QCOMPARE(call("GET", policyPath.arg("support"), m_ann).json().value("policy")["writable"],
             QJsonValue(false));
    // The order carries the change, its other fields untouched, and sending
    // is refused by the same fields.
    const QJsonObject order =
        call("GET", QStringLiteral("/api/v1/client/orders/6"), m_ann).json()["order"].toObject();
    QCOMPARE(order["teamChatWritable"], QJsonValue(false));
    QCOMPARE(order["updatedAt"].toString(), updatedAt);
    QCOMPARE(order["status"].toString(), QStringLiteral("IN_PROGRESS"));
    const HttpAnswer refused = call("POST", QStringLiteral("/api/v1/orders/6/messages"), m_ann,
                                    compact({{"message", "Hello?"}, {"channel", "team"}}));
    // The refusal is a conflict with the order's state, and it carries the same reason as the
    // policy, so the client can explain both alike.
    QCOMPARE(refused.status, 409);
    QCOMPARE(refused.json()["readOnlyReason"].toString(), QStringLiteral("TEAM_CHAT_PAUSED"));

    // A field left out keeps its value; the team chat opens for a while.
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"),
                 {{"id", 6}, {"teamChatWritable", true}, {"teamChatWritableUntil", "2025-03-05T18:30:00Z"}})
                 .status,
             200);
    // The reason set by the first change is still there although the chat is writable again: it
    // was left out of the second change, and the policy hands on what the order holds.
    QCOMPARE(call("GET", policyPath.arg("team"), m_ann).json()["policy"].toObject(),
             (QJsonObject{{"channel", "team"},
                          {"writable", true},
                          {"writableUntil", "2025-03-05T18:30:00Z"},
                          {"readOnlyReason", "TEAM_CHAT_PAUSED"}}));
    // supportAvailable was left out of the second change, so support stays closed from the first.
    QCOMPARE(call("GET", policyPath.arg("support"), m_ann).json().value("policy")["writable"],
             QJsonValue(false));

    // The odd id too; and all of it silently.
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"), {{"id", oddId}, {"supportAvailable", false}}).status,
             200);
    QCOMPARE(call("GET", "/api/v1/orders/" + oddPath + "/messages?channel=support", m_ann)
                 .json()
                 .value("policy")["writable"],
             QJsonValue(false));
    // An event pushed by any of the changes would have reached this socket and raised the count
    // above 2.
    QCOMPARE(m_live.settled(ann)->messages.size(), 2); // realtime.ready and the marker
}

// Each row sends one wrong value or names an order that is not there. Values are not converted:
// text or a number in place of a boolean is refused.
void TstDevConversations::orderChatControlRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    // A missing or empty id is a bad request, while a usable id without an order, such as 8 in the
    // last row, gives 404.
    QTest::newRow("no id") << QJsonObject{{"teamChatWritable", false}} << 400 << "INVALID_REQUEST";
    QTest::newRow("empty id") << QJsonObject{{"id", ""}, {"teamChatWritable", false}} << 400
                              << "INVALID_REQUEST";
    QTest::newRow("writable as text")
        << QJsonObject{{"id", 6}, {"teamChatWritable", "false"}} << 400 << "INVALID_REQUEST";
    QTest::newRow("support as number")
        << QJsonObject{{"id", 6}, {"supportAvailable", 0}} << 400 << "INVALID_REQUEST";
    QTest::newRow("until not a date")
        << QJsonObject{{"id", 6}, {"teamChatWritableUntil", "tomorrow"}} << 400 << "INVALID_REQUEST";
    // The end time is accepted as date text or null, and not as a number.
    QTest::newRow("until as number") << QJsonObject{{"id", 6}, {"teamChatWritableUntil", 1741600000}} << 400
                                     << "INVALID_REQUEST";
    QTest::newRow("empty reason") << QJsonObject{{"id", 6}, {"teamChatReadOnlyReason", ""}} << 400
                                  << "INVALID_REQUEST";
    // A good field beside a bad one changes nothing either.
    QTest::newRow("unknown field") << QJsonObject{{"id", 6},
                                                  {"teamChatWritable", false},
                                                  {"voiceAvailable", false}}
                                   << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown order") << QJsonObject{{"id", 8}, {"teamChatWritable", false}} << 404
                                   << "ORDER_NOT_FOUND";
}

// Compares Ann's whole order list before and after, so a change to any of her orders shows, not
// just to the one the body names.
void TstDevConversations::orderChatControlRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const QJsonArray before =
        call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray();
    const HttpAnswer answer = dev(QStringLiteral("/dev/orders/chat"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/client/orders"), m_ann).json()["items"].toArray(), before);
}

// Builds main() around a QCoreApplication, which gives the sockets an event loop without needing a
// display. The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDevConversations)
#include "tst_devconversations.moc"
