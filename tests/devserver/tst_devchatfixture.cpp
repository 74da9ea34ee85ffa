// The chat part of the stand-in world as a whole: a reset brings the fixture's
// conversations back, a broken "messages" section stops the start, and the demo
// data has the conversations the client is shown with.

#include "ChatWorld.h"
#include "DemoData.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using namespace quolm::test::chatworld;
using quolm::devserver::DemoData;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

// These tests load chat data into a dev server in three ways: a valid world that is disturbed and
// then reset, a file with one defect per row, and the demo fixture the project ships. The
// inherited ChatWorld supplies the server, the signed-in user's token m_ann and request helpers
// such as call(), dev() and unread(). Each test, and each row of a data-driven one, begins with
// startWorld(), so the changes made to the server or its fixture file stay within that run. The
// reset and demo tests judge the data through the API answers, while the defect test also loads
// the file directly with DemoData.
class TstDevChatFixture : public QObject, public quolm::test::ChatWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void resetRestoresTheChat();
    void fixtureProblems_data();
    void fixtureProblems();
    void demoFixtureHasLivelyConversations();
};

// Takes snapshots, disturbs each part of the chat state, resets, and compares with the snapshots.
// State added to the chat later needs a disturbance and a check here, or a reset that forgets it
// will go unnoticed.
void TstDevChatFixture::resetRestoresTheChat() {
    const QJsonObject unreadBefore = unread(m_ann);
    const QJsonObject conversationsBefore =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), m_ann).json();
    const QJsonArray team = items(QStringLiteral("6"), QStringLiteral("team"));
    // Naming the last message of the channel marks the whole team conversation as read.
    QCOMPARE(
        markRead(QStringLiteral("6"), {{"channel", "team"}, {"throughMessageId", team.last()["id"]}}).status,
        200);
    QCOMPARE(dev(QStringLiteral("/dev/messages/post"),
                 {{"order", 7}, {"channel", "support"}, {"from", "support"}, {"message", "Hi"}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/messages/seed"), {{"order", 6}, {"channel", "support"}, {"count", 30}})
                 .status,
             200);
    QCOMPARE(dev(QStringLiteral("/dev/orders/chat"), {{"id", 6}, {"teamChatWritable", false}}).status, 200);
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "fail"}, {"delayMs", 5}}).status, 200);
    // Makes sure the disturbance had an effect. Without it the comparisons after the reset would
    // pass even if neither the controls nor the reset did anything.
    QVERIFY(unread(m_ann) != unreadBefore);

    // Every new control is listed.
    QSet<QString> listed;
    // Method and path are joined into one key because GET and POST on /dev/translate are separate
    // entries.
    for (const QJsonValue &entry : devGet(QStringLiteral("/dev/"))["endpoints"].toArray())
        listed.insert(entry["method"].toString() + ' ' + entry["path"].toString());
    for (const char *control :
         {"POST /dev/messages/post", "POST /dev/messages/seed", "GET /dev/messages/reads",
          "POST /dev/orders/chat", "GET /dev/translate", "POST /dev/translate"})
        QVERIFY2(listed.contains(QLatin1String(control)), control);

    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    // A new sign-in gives the token for the checks below, so they do not depend on whether m_ann
    // outlives the reset.
    const QString token = m_harness.signIn(QStringLiteral("ann@quolm.test"), QStringLiteral("ann-secret"));
    QCOMPARE(unread(token), unreadBefore);
    QCOMPARE(call("GET", QStringLiteral("/api/v1/messages/conversations"), token).json(),
             conversationsBefore);
    QCOMPARE(reads(), QJsonArray{});
    // Compared with a JSON true, so a policy without "writable" fails too. The channel was made
    // read-only above.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), token)
                 .json()
                 .value("policy")["writable"],
             QJsonValue(true));
    // The whole object is compared, so the mode, the delay and the call counter all have to be
    // back at their initial values.
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "ok"}, {"delayMs", 0}, {"calls", 0}}));
    // The ids start over as the fixture's were given.
    QCOMPARE(call("GET", QStringLiteral("/api/v1/orders/6/messages?channel=team"), token)
                 .json()["items"]
                 .toArray(),
             team);
}

// Every row starts from a valid section and spoils one thing, so the reported problem can only
// come from that change. The expected text is a fragment that names the exact place, and it is
// searched for within the full message.
void TstDevChatFixture::fixtureProblems_data() {
    QTest::addColumn<QJsonValue>("section");
    QTest::addColumn<QString>("problem");

    const QJsonArray good = historySection();
    // Returns a changed copy and leaves "good" as it is, so rows do not build on each other.
    const auto changed = [&](qsizetype index, const char *key, const QJsonValue &value) {
        QJsonArray section = good;
        QJsonObject conversation = section[index].toObject();
        conversation.insert(QLatin1String(key), value);
        section.replace(index, conversation);
        return section;
    };
    // Always edits the second message of the first conversation. That way the index in the
    // reported path has to be right, and the message has a predecessor for the order check.
    const auto changedItem = [&](const char *key, const QJsonValue &value) {
        QJsonArray items = good[0]["items"].toArray();
        QJsonObject item = items[1].toObject();
        // An undefined value stands for taking the member out, which is a different defect from an
        // empty or wrong value.
        if (value.isUndefined())
            item.remove(QLatin1String(key));
        else
            item.insert(QLatin1String(key), value);
        items.replace(1, item);
        return changed(0, "items", items);
    };
    QTest::newRow("not an array") << QJsonValue(QJsonObject{}) << "\"messages\" must be an array";
    QTest::newRow("entry not an object")
        << QJsonValue(QJsonArray{"team"}) << "\"messages[0]\" must be an object";
    QTest::newRow("unknown order") << QJsonValue(changed(1, "serviceOrderId", 8))
                                   << "\"messages[1].serviceOrderId\"";
    // An id may not be read leniently: "6 " with its trailing blank must not pass for order 6.
    QTest::newRow("order id as text of a number")
        << QJsonValue(changed(1, "serviceOrderId", "6 ")) << "\"messages[1].serviceOrderId\"";
    QTest::newRow("bad channel") << QJsonValue(changed(0, "channel", "Team")) << "\"messages[0].channel\"";
    // Changing only the channel is enough for a repeat, because a conversation is identified by
    // its order and channel together.
    QTest::newRow("repeated conversation")
        << QJsonValue(changed(1, "channel", "team")) << "\"messages[1]\" repeats";
    // Only staff messages can be unread for the customer, so the count is limited by their number
    // and not by the length of the conversation.
    QTest::newRow("more unread than staff messages")
        << QJsonValue(changed(0, "unread", 4)) << "\"messages[0].unread\"";
    QTest::newRow("negative unread") << QJsonValue(changed(0, "unread", -1)) << "\"messages[0].unread\"";
    QTest::newRow("no items") << QJsonValue(changed(0, "items", QJsonObject{})) << "\"messages[0].items\"";
    QTest::newRow("no sender role") << QJsonValue(changedItem("senderRole", QJsonValue::Undefined))
                                    << "\"messages[0].items[1].senderRole\"";
    QTest::newRow("empty sender name")
        << QJsonValue(changedItem("senderDisplayName", "")) << "\"messages[0].items[1].senderDisplayName\"";
    QTest::newRow("blank message") << QJsonValue(changedItem("message", "  "))
                                   << "\"messages[0].items[1].message\"";
    QTest::newRow("no date") << QJsonValue(changedItem("createdAt", "yesterday"))
                             << "\"messages[0].items[1].createdAt\"";
    // The new date lies before that of the message in front of it. Messages have to be listed from
    // oldest to newest.
    QTest::newRow("out of order") << QJsonValue(changedItem("createdAt", "2025-02-28T10:00:00Z"))
                                  << "\"messages[0].items[1].createdAt\" is older";
}

void TstDevChatFixture::fixtureProblems() {
    QFETCH(QJsonValue, section);
    QFETCH(QString, problem);
    // A broken section makes the whole file unusable, on reset too: the
    // world in place stays as it was.
    QJsonObject broken = fixtureObject();
    broken.insert(QStringLiteral("messages"), section);
    // Overwrites the file the running server was started from; the reset below reads it again.
    QVERIFY(DevServerHarness::writeFile(m_harness.fixturePath(), compact(broken)));
    const HttpAnswer reset = m_harness.send("POST", QStringLiteral("/dev/reset"), "{}");
    QCOMPARE(reset.status, 500);
    QCOMPARE(reset.json()["error"].toString(), QStringLiteral("FIXTURE_INVALID"));
    QVERIFY2(reset.json()["message"].toString().contains(problem),
             qPrintable(reset.json()["message"].toString()));
    // The token from before the failed reset still works and still sees three unread messages, so
    // the sign-in was kept along with the chat.
    QCOMPARE(unread(m_ann)["totalUnread"].toInt(), 3);

    DemoData fresh;
    QString why;
    // Loads the same file without a server, to show that a start is refused for the same reason as
    // a reset.
    QVERIFY(!fresh.load(m_harness.fixturePath(), &why));
    QVERIFY2(why.contains(problem), qPrintable(why));
}

void TstDevChatFixture::demoFixtureHasLivelyConversations() {
    // Needs QUOLM_SOURCE_DIR in the environment. If it is not set, the path begins at "/devserver"
    // and the check below fails with that file name.
    QFile demo(qEnvironmentVariable("QUOLM_SOURCE_DIR") + QStringLiteral("/devserver/fixtures/demo.json"));
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.fileName()));
    QString error;
    // Replaces the world that init() started, so the demo account has to sign in for a token of
    // its own.
    QVERIFY2(m_harness.start(demo.readAll(), &error), qPrintable(error));
    const QString token =
        m_harness.signIn(QStringLiteral("demo@quolm.test"), QStringLiteral("demo-password"));

    const QJsonObject counts = unread(token);
    QVERIFY(counts["teamUnread"].toInt() > 0);
    QVERIFY(counts["supportUnread"].toInt() > 0);
    QCOMPARE(counts["totalUnread"].toInt(), counts["teamUnread"].toInt() + counts["supportUnread"].toInt());
    // Keyed by order id and channel joined with a colon, the same key the loop below builds.
    const QMap<QString, int> unreadByPair = unreadItems(counts);

    QHash<QString, QJsonObject> orders;
    for (const QJsonValue &order :
         call("GET", QStringLiteral("/api/v1/client/orders"), token).json()["items"].toArray())
        orders.insert(idOf(order["id"]), order.toObject());
    const QJsonArray summaries =
        call("GET", QStringLiteral("/api/v1/messages/conversations"), token).json()["items"].toArray();
    QSet<QString> channels;
    QSet<QString> ordersTalkedAbout;
    QSet<QString> days;
    QString allText;
    for (const QJsonValue &summary : summaries) {
        const QString orderId = idOf(summary["serviceOrderId"]);
        const QString channel = summary["channel"].toString();
        channels.insert(channel);
        ordersTalkedAbout.insert(orderId);
        // value() gives 0 for a pair that is not in the map, so a conversation missing from the
        // unread list has to report 0 itself.
        QCOMPARE(summary["unreadCount"].toInt(), unreadByPair.value(orderId + ':' + channel));
        // The id is percent-encoded since it may hold characters with a meaning in a path. Both
        // arguments go into a single arg() call because a chained second call could take a "%2"
        // inside the encoded id for its own placeholder.
        const QJsonArray listed = call("GET",
                                       QStringLiteral("/api/v1/orders/%1/messages?channel=%2")
                                           .arg(QUrl::toPercentEncoding(orderId), channel),
                                       token)
                                      .json()["items"]
                                      .toArray();
        // Has to come before last(), which needs an array that is not empty.
        QVERIFY(!listed.isEmpty());
        // The summary's preview must be the newest message, which the listing has at its end.
        QCOMPARE(listed.last()["message"], summary["lastMessage"]);
        QStringList team;
        for (const QJsonValue &member : orders[orderId]["team"].toArray())
            team.append(member["displayName"].toString());
        for (const QJsonValue &item : listed) {
            const QString role = item["senderRole"].toString();
            const QString name = item["senderDisplayName"].toString();
            // The customer under the account's name, support's agent in
            // support and the order's own team in the team chat.
            if (role == QLatin1String("client"))
                QCOMPARE(name, QStringLiteral("Dana Demo"));
            else if (channel == QLatin1String("support"))
                QCOMPARE(std::pair(role, name), std::pair(QStringLiteral("support"), agent));
            else
                QVERIFY2(role == QLatin1String("worker") && team.contains(name),
                         qPrintable(orderId + ' ' + name));
            const QDateTime at = QDateTime::fromString(item["createdAt"].toString(), Qt::ISODate);
            QVERIFY(at.isValid());
            // Collected as a set, so the check after the loop counts distinct calendar days and
            // not messages.
            days.insert(at.date().toString(Qt::ISODate));
            allText += item["message"].toString();
        }
    }
    // Equality also rules out a third channel, while the checks on orders and days are only
    // minimums that leave room for more demo data.
    QCOMPARE(channels, (QSet<QString>{"team", "support"}));
    QVERIFY(ordersTalkedAbout.size() >= 4);
    QVERIFY(days.size() >= 5);
    // Spanish, Japanese, Chinese and Russian beside the English.
    for (const QString &sample : {QStringLiteral("¡Hola"), QStringLiteral("よろしく"),
                                  QStringLiteral("晚上见"), QStringLiteral("Четыре")})
        QVERIFY2(allText.contains(sample), qPrintable(sample));
}

QTEST_GUILESS_MAIN(TstDevChatFixture)
#include "tst_devchatfixture.moc"
