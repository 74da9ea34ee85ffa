/*
 * Checks the order in which conversations are listed: more unread messages first, then the later
 * of last message and creation, then the place in the given list. Each row describes orders and
 * summaries as short text, which summariesOf() and ordersOf() turn into the real types. The sorted
 * result is reduced to ids again, so a failure shows two plain lists.
 */
#include "ui/chat/ConversationOrdering.h"

#include <QTest>

using namespace quolm::ui;

namespace {

// One summary a line: "order|channel|unread|lastMessageAt".
using SummaryList = QStringList;

// Just the two fields of an order that these rows vary; ordersOf() leaves the rest at their
// defaults.
struct OrderLine {
    QString id;
    QString createdAt;
};
using OrderList = QList<OrderLine>;

// Files each summary under the key of its order and channel, which is how the sorting finds it. A
// line needs at least its first three fields.
ConversationOrdering::Summaries summariesOf(const SummaryList &lines) {
    ConversationOrdering::Summaries summaries;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char('|'));
        ConversationSummary summary;
        summary.serviceOrderId = parts.at(0);
        summary.channel = parts.at(1);
        summary.unreadCount = parts.at(2).toInt();
        // value() gives an empty string if the fourth field is left out, where at() would fail.
        summary.lastMessageAt = parts.value(3);
        summaries.insert(ConversationSummary::pairKey(summary.serviceOrderId, summary.channel), summary);
    }
    return summaries;
}

QList<ClientOrder> ordersOf(const OrderList &lines) {
    QList<ClientOrder> orders;
    for (const OrderLine &line : lines) {
        ClientOrder order;
        order.id = line.id;
        order.createdAt = line.createdAt;
        orders.append(order);
    }
    return orders;
}

QStringList idsOf(const QList<ClientOrder> &orders) {
    QStringList ids;
    for (const ClientOrder &order : orders)
        ids.append(order.id);
    return ids;
}

const QString day1 = QStringLiteral("2026-03-01T08:00:00Z");
const QString day2 = QStringLiteral("2026-03-02T08:00:00Z");
const QString day3 = QStringLiteral("2026-03-03T08:00:00Z");

} // namespace

Q_DECLARE_METATYPE(OrderList)

class TestConversationOrdering : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sorted_data();
    void sorted();
};

void TestConversationOrdering::sorted_data() {
    QTest::addColumn<OrderList>("orders");
    // "order|channel|unread|lastMessageAt"
    QTest::addColumn<SummaryList>("summaries");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("more unread first, however old")
        << OrderList{{"1", day3}, {"2", day1}} << SummaryList{"2|team|1|" + day1} << QStringList{"2", "1"};
    // Order 2 has 1 + 2 = 3 unread over its channels and beats the 2 that order 1 has in one.
    QTest::newRow("unread of both channels add up")
        << OrderList{{"1", day3}, {"2", day1}} << SummaryList{"1|team|2|" + day3, "2|team|1|", "2|support|2|"}
        << QStringList{"2", "1"};
    QTest::newRow("equal unread: the newer message first")
        << OrderList{{"1", day1}, {"2", day1}}
        << SummaryList{"1|team|1|2026-03-02T10:00:00Z", "2|support|1|2026-03-02T11:00:00Z"}
        << QStringList{"2", "1"};
    // Order 1 counts with its support message of 12:00, not with the team message of 10:00, and so
    // beats 11:00.
    QTest::newRow("equal unread: the newer of both channels counts")
        << OrderList{{"1", day1}, {"2", day1}}
        << SummaryList{"1|team|0|2026-03-02T10:00:00Z", "1|support|0|2026-03-02T12:00:00Z",
                       "2|team|0|2026-03-02T11:00:00Z"}
        << QStringList{"1", "2"};
    // Order 1 counts with day2, the later of its two moments, and still loses to the creation of
    // order 2 on day3.
    QTest::newRow("a newer creation beats an older message")
        << OrderList{{"1", day1}, {"2", day3}} << SummaryList{"1|team|0|" + day2} << QStringList{"2", "1"};
    QTest::newRow("a newer message beats an older creation")
        << OrderList{{"1", day1}, {"2", day2}} << SummaryList{"1|support|0|" + day3} << QStringList{"1", "2"};
    // 12:00 at +03:00 is 09:00 UTC, earlier than 10:00 UTC, though its text sorts after it.
    QTest::newRow("moments compare as instants, not as text")
        << OrderList{{"1", day1}, {"2", day1}}
        << SummaryList{"1|team|0|2026-03-02T12:00:00+03:00", "2|team|0|2026-03-02T10:00:00Z"}
        << QStringList{"2", "1"};
    QTest::newRow("fractions of a second count")
        << OrderList{{"1", "2026-03-01T08:00:00.100Z"}, {"2", "2026-03-01T08:00:00.900Z"}} << SummaryList{}
        << QStringList{"2", "1"};
    // Order 1 without a summary and order 2 with a count of 0 are equal in unread, so their
    // creation decides.
    QTest::newRow("a missing summary counts 0 unread")
        << OrderList{{"1", day3}, {"2", day2}, {"3", day1}} << SummaryList{"3|support|1|", "2|team|0|"}
        << QStringList{"3", "1", "2"};
    // The id "1" is also the beginning of "10", so a loose match would mix them up. The 5 unread
    // of "presales" do not count either, as only team and support do.
    QTest::newRow("another order's summary is not this one's")
        << OrderList{{"1", day1}, {"10", day2}} << SummaryList{"10|team|0|" + day1, "1|presales|5|" + day3}
        << QStringList{"10", "1"};
    QTest::newRow("an unreadable message time counts 0")
        << OrderList{{"1", day1}, {"2", day2}} << SummaryList{"1|team|0|yesterday", "2|team|0|"}
        << QStringList{"2", "1"};
    // Order 2 was created one second after the epoch, just enough to beat 0. Orders 1 and 3 both
    // count as 0 and keep their places.
    QTest::newRow("an unreadable creation time counts 0")
        << OrderList{{"1", "soon"}, {"2", "1970-01-01T00:00:01Z"}, {"3", ""}} << SummaryList{}
        << QStringList{"2", "1", "3"};
    QTest::newRow("ties keep the list order")
        << OrderList{{"3", day1}, {"1", day1}, {"2", day1}} << SummaryList{} << QStringList{"3", "1", "2"};
    // Orders 4, 3 and 2 all have 2 unread, the last as 1 + 1; order 5 is newer but has none.
    QTest::newRow("ties among the unread keep the list order")
        << OrderList{{"5", day2}, {"4", day1}, {"3", day1}, {"2", day1}}
        << SummaryList{"4|team|2|", "3|support|2|", "2|team|1|", "2|support|1|"}
        << QStringList{"4", "3", "2", "5"};
    {
        // Long enough that an unstable sort would shuffle the ties.
        OrderList many;
        SummaryList unread;
        QStringList unreadFirst;
        QStringList rest;
        for (int n = 0; n < 64; ++n) {
            // 37 and 64 have no common factor, so each id from 0 to 63 comes up exactly once, in a
            // mixed sequence: 0, 37, 10, 47 and so on. Sorting by id would therefore not pass for
            // keeping the list order.
            const QString id = QString::number((n * 37) % 64);
            many.append({id, day1});
            // Every third order gets one unread message, 22 of the 64, which makes two large
            // groups of ties.
            if (n % 3 == 0) {
                unread.append(id + "|team|1|");
                unreadFirst.append(id);
            } else {
                rest.append(id);
            }
        }
        QTest::newRow("many ties keep the list order") << many << unread << (unreadFirst + rest);
    }
    // A summary without its order must not add an entry.
    QTest::newRow("no orders") << OrderList{} << SummaryList{"1|team|3|" + day1} << QStringList{};
}

void TestConversationOrdering::sorted() {
    QFETCH(OrderList, orders);
    QFETCH(SummaryList, summaries);
    QFETCH(QStringList, expected);
    QCOMPARE(idsOf(ConversationOrdering::sorted(ordersOf(orders), summariesOf(summaries))), expected);
}

QTEST_GUILESS_MAIN(TestConversationOrdering)
#include "tst_conversationordering.moc"
