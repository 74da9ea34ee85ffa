// New messages in the stand-in services: the customer's, with its live event,
// and the controls that post as staff or seed a long conversation.

#include "ChatWorld.h"
#include "DemoData.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

using namespace quolm::test::chatworld;
using quolm::test::DevServerHarness;
using quolm::test::LiveSocket;
using HttpAnswer = DevServerHarness::Answer;

class TstDevMessagePosts : public QObject, public quolm::test::ChatWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void customerMessagePublishesMessageCreated();
    void devPostWritesAsStaffOrCustomer_data();
    void devPostWritesAsStaffOrCustomer();
    void devPostRefusals_data();
    void devPostRefusals();
    void devPostTakesTheGivenSenderName_data();
    void devPostTakesTheGivenSenderName();
    void seedFillsALongConversation();
    void seedRefusals_data();
    void seedRefusals();
};

void TstDevMessagePosts::customerMessagePublishesMessageCreated() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    LiveSocket *bob = m_live.connectAs(m_bob);
    QVERIFY(ann && bob);
    const HttpAnswer sent = call("POST", QStringLiteral("/api/v1/orders/%1/messages").arg(oddPath), m_ann,
                                 compact({{"message", "Anyone there?"}, {"channel", "team"}}));
    QCOMPARE(sent.status, 201);
    const QJsonObject item = sent.json()["item"].toObject();

    const QList<QJsonObject> events = m_live.settled(ann)->of(QStringLiteral("message.created"));
    QCOMPARE(events.size(), 1);
    QJsonObject event = events.first();
    QVERIFY(!event.take(QLatin1String("id")).toString().isEmpty());
    QCOMPARE(event, (QJsonObject{{"type", "message.created"},
                                 {"serviceOrderId", oddId},
                                 {"channel", "team"},
                                 {"messageId", item["id"]}}));
    QCOMPARE(m_live.settled(bob)->of(QStringLiteral("message.created")).size(), 0);

    // The message is listed last, and the conversation summed up by it.
    const QJsonArray listed = items(oddPath, QStringLiteral("team"));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.first()["id"], item["id"]);
    QCOMPARE(listed.first()["senderDisplayName"].toString(), QStringLiteral("Ann Able"));

    // A refused message publishes nothing.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/orders/7/messages"), m_ann,
                  compact({{"message", "Hi"}, {"channel", "team"}}))
                 .status,
             409);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 1);
}

void TstDevMessagePosts::devPostWritesAsStaffOrCustomer_data() {
    QTest::addColumn<QJsonValue>("order");
    QTest::addColumn<QString>("orderPath");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("senderRole");
    QTest::addColumn<QString>("senderName");
    // How the channel's unread count changes.
    QTest::addColumn<int>("unreadAdded");

    QTest::newRow("team member") << QJsonValue(6) << "6"
                                 << "team"
                                 << "team"
                                 << "worker"
                                 << "Kestrel" << 1;
    QTest::newRow("support agent") << QJsonValue(6) << "6"
                                   << "support"
                                   << "support"
                                   << "support" << agent << 1;
    QTest::newRow("customer elsewhere") << QJsonValue(6) << "6"
                                        << "team"
                                        << "client"
                                        << "client"
                                        << "Ann Able" << 0;
    // Staff write even where the customer may not, and an order without a
    // team gets the stand-in's member; the id may come as text.
    QTest::newRow("team not formed yet") << QJsonValue("7") << "7"
                                         << "team"
                                         << "team"
                                         << "worker"
                                         << "Kestrel" << 1;
    QTest::newRow("support while closed") << QJsonValue(7) << "7"
                                          << "support"
                                          << "support"
                                          << "support" << agent << 1;
    QTest::newRow("odd id") << QJsonValue(oddId) << oddPath << "team"
                            << "team"
                            << "worker"
                            << "Rook" << 1;
}

void TstDevMessagePosts::devPostWritesAsStaffOrCustomer() {
    QFETCH(QJsonValue, order);
    QFETCH(QString, orderPath);
    QFETCH(QString, channel);
    QFETCH(QString, from);
    QFETCH(QString, senderRole);
    QFETCH(QString, senderName);
    QFETCH(int, unreadAdded);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    m_clock.advance(90'000);
    const int before = unread(m_ann)[channel + "Unread"].toInt();
    const QString text = QStringLiteral("Line one\nLine two ✓");

    const HttpAnswer answer =
        dev(QStringLiteral("/dev/messages/post"),
            {{"order", order}, {"channel", channel}, {"from", from}, {"message", text}});
    QCOMPARE(answer.status, 200);
    const QJsonObject item = answer.json()["item"].toObject();
    QCOMPARE(item["senderRole"].toString(), senderRole);
    QCOMPARE(item["senderDisplayName"].toString(), senderName);
    QCOMPARE(item["message"].toString(), text);
    QCOMPARE(item["createdAt"].toString(),
             QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
    QCOMPARE(answer.json().value("event")["delivered"].toInt(), 1);

    const QList<QJsonObject> events = m_live.settled(ann)->of(QStringLiteral("message.created"));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first()["id"], answer.json().value("event")["id"]);
    QCOMPARE(events.first()["serviceOrderId"],
             m_harness.data().orders().find("acct_ann", idOf(order))->value("id"));
    QCOMPARE(events.first()["channel"].toString(), channel);
    QCOMPARE(events.first()["messageId"], item["id"]);

    QCOMPARE(items(orderPath, channel).last()["id"], item["id"]);
    QCOMPARE(unread(m_ann)[channel + "Unread"].toInt(), before + unreadAdded);
}

void TstDevMessagePosts::devPostRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    const QJsonObject good{{"order", 6}, {"channel", "team"}, {"from", "team"}, {"message", "Hi"}};
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject body = good;
        if (value.isUndefined())
            body.remove(QLatin1String(key));
        else
            body.insert(QLatin1String(key), value);
        return body;
    };
    QTest::newRow("no order") << with("order", QJsonValue::Undefined) << 400 << "INVALID_REQUEST";
    QTest::newRow("order as object") << with("order", QJsonObject{{"id", 6}}) << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown order") << with("order", 8) << 404 << "ORDER_NOT_FOUND";
    QTest::newRow("no channel") << with("channel", QJsonValue::Undefined) << 400 << "INVALID_CHANNEL";
    QTest::newRow("another channel") << with("channel", "voice") << 400 << "INVALID_CHANNEL";
    QTest::newRow("unknown sender") << with("from", "worker") << 400 << "INVALID_REQUEST";
    QTest::newRow("no message") << with("message", QJsonValue::Undefined) << 400 << "INVALID_REQUEST";
    QTest::newRow("blank message") << with("message", " \n\t") << 400 << "INVALID_REQUEST";
    QTest::newRow("message as number") << with("message", 5) << 400 << "INVALID_REQUEST";
    QTest::newRow("unknown field") << with("senderRole", "support") << 400 << "INVALID_REQUEST";
    QTest::newRow("sender name as number") << with("senderDisplayName", 5) << 400 << "INVALID_REQUEST";
}

void TstDevMessagePosts::devPostTakesTheGivenSenderName_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("no name") << QString();
    QTest::newRow("a name of its own") << QStringLiteral("Tom & Jerry");
}

void TstDevMessagePosts::devPostTakesTheGivenSenderName() {
    QFETCH(QString, name);
    const HttpAnswer answer = dev(QStringLiteral("/dev/messages/post"), {{"order", 6},
                                                                         {"channel", "team"},
                                                                         {"from", "team"},
                                                                         {"message", "Hi"},
                                                                         {"senderDisplayName", name}});
    QCOMPARE(answer.status, 200);
    const QJsonObject item = answer.json()["item"].toObject();
    QCOMPARE(item["senderDisplayName"].toString(), name);
    QCOMPARE(item["senderRole"].toString(), QStringLiteral("worker"));
    QCOMPARE(items(QStringLiteral("6"), QStringLiteral("team")).last()["senderDisplayName"].toString(), name);
}

void TstDevMessagePosts::devPostRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer answer = dev(QStringLiteral("/dev/messages/post"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(items(QStringLiteral("6"), QStringLiteral("team")).size(), 5);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 0);
}

void TstDevMessagePosts::seedFillsALongConversation() {
    LiveSocket *ann = m_live.connectAs(m_ann);
    QVERIFY(ann);
    const HttpAnswer seeded =
        dev(QStringLiteral("/dev/messages/seed"), {{"order", 6}, {"channel", "team"}, {"count", 20000}});
    QCOMPARE(seeded.status, 200);
    QCOMPARE(seeded.json(), (QJsonObject{{"ok", true}, {"count", 20000}}));

    const HttpAnswer listed = call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), m_ann);
    QVERIFY(listed.finished);
    QCOMPARE(listed.status, 200);
    const QJsonArray all = listed.json()["items"].toArray();
    QCOMPARE(all.size(), 20005);

    // The seeded part: staff and customer in turn, the team's members one
    // after the other, the newest now, every message read and no event.
    QStringList senders;
    for (qsizetype i = 5; i < 11; ++i)
        senders.append(all[i]["senderDisplayName"].toString());
    QCOMPARE(senders, (QStringList{"Kestrel", "Ann Able", "Nova", "Ann Able", "Kestrel", "Ann Able"}));
    QCOMPARE(all[6]["senderRole"].toString(), QStringLiteral("client"));
    QCOMPARE(all.last()["createdAt"].toString(),
             QDateTime::fromMSecsSinceEpoch(m_clock.nowMs(), Qt::UTC).toString(Qt::ISODate));
    QVERIFY(all[5]["createdAt"].toString() < all.last()["createdAt"].toString());
    QCOMPARE(unread(m_ann)["teamUnread"].toInt(), 0);
    QCOMPARE(unread(m_ann)["supportUnread"].toInt(), 1);
    QCOMPARE(m_live.settled(ann)->of(QStringLiteral("message.created")).size(), 0);

    // Lengths from one word to several paragraphs, in every script.
    const QList<std::pair<const char *, QRegularExpression>> kinds{
        {"one word", QRegularExpression(QStringLiteral("^\\S+$"))},
        {"paragraphs", QRegularExpression(QStringLiteral("\\n\\n.*\\n\\n"),
                                          QRegularExpression::DotMatchesEverythingOption)},
        {"Latin", QRegularExpression(QStringLiteral("[A-Za-z]{4}"))},
        {"CJK", QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))},
        {"Cyrillic", QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04ff}]"))},
        {"Arabic", QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06ff}]"))},
        {"emoji", QRegularExpression(QStringLiteral("[\\x{1f300}-\\x{1faff}]"))},
    };
    for (const auto &[kind, pattern] : kinds) {
        QVERIFY2(std::any_of(all.begin() + 5, all.end(),
                             [&](const QJsonValue &item) {
                                 return pattern.match(item["message"].toString()).hasMatch();
                             }),
                 kind);
    }

    // The same seed writes the same texts into another conversation.
    QCOMPARE(
        dev(QStringLiteral("/dev/messages/seed"), {{"order", oddId}, {"channel", "support"}, {"count", 50}})
            .status,
        200);
    const QJsonArray again = items(oddPath, QStringLiteral("support"));
    QCOMPARE(again.size(), 52);
    for (qsizetype i = 0; i < 50; ++i)
        QCOMPARE(again[i + 2]["message"].toString(), all[i + 5]["message"].toString());
    QCOMPARE(again[2]["senderDisplayName"].toString(), agent);
    QCOMPARE(again[2]["senderRole"].toString(), QStringLiteral("support"));
}

void TstDevMessagePosts::seedRefusals_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");

    QTest::newRow("none") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 0}} << 400
                          << "INVALID_REQUEST";
    QTest::newRow("too many") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 20001}} << 400
                              << "INVALID_REQUEST";
    QTest::newRow("a fraction") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", 1.5}} << 400
                                << "INVALID_REQUEST";
    QTest::newRow("count as text") << QJsonObject{{"order", 6}, {"channel", "team"}, {"count", "5"}} << 400
                                   << "INVALID_REQUEST";
    QTest::newRow("no order") << QJsonObject{{"channel", "team"}, {"count", 5}} << 400 << "INVALID_REQUEST";
    QTest::newRow("bad channel") << QJsonObject{{"order", 6}, {"channel", "all"}, {"count", 5}} << 400
                                 << "INVALID_CHANNEL";
    QTest::newRow("unknown order") << QJsonObject{{"order", 8}, {"channel", "team"}, {"count", 5}} << 404
                                   << "ORDER_NOT_FOUND";
}

void TstDevMessagePosts::seedRefusals() {
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    const HttpAnswer answer = dev(QStringLiteral("/dev/messages/seed"), body);
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json()["error"].toString(), code);
    QCOMPARE(items(QStringLiteral("6"), QStringLiteral("team")).size(), 5);
}

QTEST_GUILESS_MAIN(TstDevMessagePosts)
#include "tst_devmessageposts.moc"
