// What the client reads from the chat answers of the core API: counters that
// are not counts, message items it cannot show, policies of the wrong shape.

#include "ui/chat/ConversationSummary.h"
#include "ui/chat/LoadedPolicy.h"
#include "ui/chat/OrderMessage.h"
#include "ui/chat/UnreadSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quolm::ui;

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a slip in a literal
// shows up as missing members.
QJsonObject object(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class ChatJsonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only whole numbers from zero up are counts. Anything else reads as 0, except that a number
    // too large for an int is held at the largest int, as 1e12 shows.
    void countersThatAreNotCountsCountZero_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count");
        QTest::newRow("whole") << QJsonValue(7) << 7;
        QTest::newRow("zero") << QJsonValue(0) << 0;
        QTest::newRow("negative") << QJsonValue(-3) << 0;
        QTest::newRow("fraction") << QJsonValue(2.5) << 0;
        QTest::newRow("text") << QJsonValue(QStringLiteral("4")) << 0;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("past int") << QJsonValue(1e12) << std::numeric_limits<int>::max();
    }

    void countersThatAreNotCountsCountZero() {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        // The team's counter stays a valid 1 in every row, to show that one bad counter does not
        // spoil its neighbour.
        QJsonObject answer{{QStringLiteral("teamUnread"), 1}};
        if (!value.isUndefined())
            answer.insert(QStringLiteral("totalUnread"), value);
        // A QJsonObject leaves out a key whose value is undefined, so in the "missing" row the
        // item has no unreadCount at all.
        answer.insert(QStringLiteral("items"),
                      QJsonArray{QJsonObject{{QStringLiteral("serviceOrderId"), QStringLiteral("so_1")},
                                             {QStringLiteral("channel"), QStringLiteral("support")},
                                             {QStringLiteral("unreadCount"), value}}});
        const UnreadSummary summary = UnreadSummary::fromJson(answer);
        // The totals are read from their own members and not added up from the items: in the first
        // row the support item has 7 unread, yet supportUnread is 0 because the answer does not
        // give it.
        QCOMPARE(summary.totalUnread, count);
        QCOMPARE(summary.teamUnread, 1);
        QCOMPARE(summary.supportUnread, 0);
        QCOMPARE(summary.unreadFor(QStringLiteral("so_1"), QStringLiteral("support")), count);

        // The same values again through the summaries. The order id is now a number and the
        // channel is left out, and the key still comes out as "10400:team".
        answer.insert(QStringLiteral("items"),
                      QJsonArray{QJsonObject{{QStringLiteral("serviceOrderId"), 10400},
                                             {QStringLiteral("unreadCount"), value}}});
        const QHash<QString, ConversationSummary> index = ConversationSummary::indexFromJson(answer);
        QCOMPARE(index.value(QStringLiteral("10400:team")).unreadCount, count);
    }

    // Order "a" has 2 + 3 + 1 = 6 over its channels, of which 2 + 1 = 3 are the team's. The 5 of
    // order "b" must not be added.
    void unreadForOrderSumsItsChannels() {
        const UnreadSummary summary = UnreadSummary::fromJson(object(R"({"items":[
            {"serviceOrderId":"a","channel":"team","unreadCount":2},
            {"serviceOrderId":"a","channel":"support","unreadCount":3},
            {"serviceOrderId":"b","channel":"team","unreadCount":5},
            {"serviceOrderId":"a","unreadCount":1},
            {"channel":"team","unreadCount":9},
            "not an item"]})"));
        QCOMPARE(summary.unreadFor(QStringLiteral("a")), 6);
        // A missing channel is the team's.
        QCOMPARE(summary.unreadFor(QStringLiteral("a"), QStringLiteral("team")), 3);
        QCOMPARE(summary.unreadFor(QStringLiteral("a"), QStringLiteral("support")), 3);
        // An order that is not in the list has nothing unread.
        QCOMPARE(summary.unreadFor(QStringLiteral("c")), 0);
        // Six entries go in and four are kept: the one without an order id and the one that is not
        // an object are dropped.
        QCOMPARE(summary.items.size(), 4);
        // Missing lists and totals are empty and zero.
        QCOMPARE(UnreadSummary::fromJson({}), UnreadSummary());
    }

    // A message is kept when its id is a number or a text that is not empty, and its message is a
    // text, which may be empty. For rows that are not kept, idText is never compared.
    void malformedMessagesAreSkipped_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("idText");
        QTest::newRow("number id") << QByteArray(R"({"id":10400,"message":"hi"})") << true << "10400";
        QTest::newRow("text id") << QByteArray(R"({"id":"m-1","message":"hi"})") << true << "m-1";
        QTest::newRow("empty text id") << QByteArray(R"({"id":"","message":"hi"})") << false << "";
        QTest::newRow("no id") << QByteArray(R"({"message":"hi"})") << false << "";
        QTest::newRow("object id") << QByteArray(R"({"id":{},"message":"hi"})") << false << "";
        QTest::newRow("no text") << QByteArray(R"({"id":1})") << false << "";
        QTest::newRow("number text") << QByteArray(R"({"id":1,"message":5})") << false << "";
        QTest::newRow("empty text") << QByteArray(R"({"id":1,"message":""})") << true << "1";
        QTest::newRow("not an object") << QByteArray(R"("hello")") << false << "";
    }

    void malformedMessagesAreSkipped() {
        QFETCH(QByteArray, item);
        QFETCH(bool, kept);
        QFETCH(QString, idText);
        // Wrapped in an array because a JSON document holds an object or an array at its top,
        // while some rows are a bare value.
        const QJsonValue value = QJsonDocument::fromJson("[" + item + "]").array().first();
        // The item stands between two good ones, so the test shows that a bad one is left out
        // without ending the read or disturbing the order.
        const QJsonArray items{
            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("message"), QStringLiteral("a")}}, value,
            QJsonObject{{QStringLiteral("id"), 3}, {QStringLiteral("message"), QStringLiteral("c")}}};
        const QList<OrderMessage> messages = OrderMessage::listFromJson(items);
        // The two good messages are always there; the item adds a third only when it is kept.
        QCOMPARE(messages.size(), kept ? 3 : 2);
        QCOMPARE(messages.first().message, QStringLiteral("a"));
        QCOMPARE(messages.last().message, QStringLiteral("c"));
        if (kept)
            QCOMPARE(messages.at(1).idText, idText);
        // Not a list: nothing to show.
        QVERIFY(OrderMessage::listFromJson(QJsonObject{}).isEmpty());
    }

    void theIdTravelsBackAsItCame() {
        const std::optional<OrderMessage> message = OrderMessage::fromJson(
            object(R"({"id":12,"senderRole":"client","senderDisplayName":7,"message":"x"})"));
        // Has to come before the members are read, as an empty optional must not be dereferenced.
        QVERIFY(message);
        // The id keeps its JSON type: the number 12 stays a number and does not become the text
        // "12", unlike idText, which is always text.
        QCOMPARE(message->id, QJsonValue(12));
        QVERIFY(message->fromClient());
        // A member of the wrong type reads as empty.
        QCOMPARE(message->senderDisplayName, QString());
    }

    // A policy needs a channel to be read at all. Being writable takes a real true: the text
    // "true" reads as false, but the policy itself is still accepted. A null reason is the same as
    // none.
    void policies_data() {
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("reason");
        QTest::newRow("open until")
            << QByteArray(
                   R"({"channel":"team","writable":true,"writableUntil":"2026-12-20T10:00:00Z","readOnlyReason":null})")
            << true << true << "2026-12-20T10:00:00Z"
            << "";
        QTest::newRow("read-only")
            << QByteArray(
                   R"({"channel":"team","writable":false,"readOnlyReason":"TEAM_CHAT_NO_ACTIVE_TEAM"})")
            << true << false << ""
            << "TEAM_CHAT_NO_ACTIVE_TEAM";
        QTest::newRow("writable as text")
            << QByteArray(R"({"channel":"team","writable":"true"})") << true << false << ""
            << "";
        QTest::newRow("no channel") << QByteArray(R"({"writable":true})") << false << false << ""
                                    << "";
        QTest::newRow("not an object") << QByteArray(R"(true)") << false << false << ""
                                       << "";
    }

    void policies() {
        QFETCH(QByteArray, policy);
        QFETCH(bool, read);
        const QJsonValue value = QJsonDocument::fromJson("[" + policy + "]").array().first();
        const std::optional<LoadedPolicy> loaded = LoadedPolicy::fromJson(value);
        QCOMPARE(loaded.has_value(), read);
        // Rows that must not be read have no policy to compare, so their remaining columns are
        // only fillers.
        if (!loaded)
            return;
        // QTEST fetches the expected value from the named column itself, which is why these three
        // columns have no QFETCH above.
        QTEST(loaded->policy.writable, "writable");
        // An absent optional is turned into empty text, so an empty column stands for a member
        // that was missing or null.
        QTEST(loaded->policy.writableUntil.value_or(QString()), "until");
        QTEST(loaded->policy.readOnlyReason.value_or(QString()), "reason");
    }
};

QTEST_GUILESS_MAIN(ChatJsonTest)
#include "tst_chatjson.moc"
