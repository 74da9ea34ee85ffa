/*
 * Builds the "support" section that is laid over the chat fixture, and wraps the support endpoints
 * in calls that take an account's token. startSupportWorld must succeed first, since it starts the
 * server and fills in the two tokens that the tests pass on. The reading helpers unwrap the JSON
 * answer and give an empty result when a member is missing, while create, send and uploadAs hand
 * back the whole answer so that a test can check its status.
 */
#include "SupportWorld.h"

#include <QTest>

namespace quolm::test {

namespace supportworld {

namespace {

QJsonObject message(const char *role, const char *name, const char *at, const char *text,
                    const QJsonArray &attachments = {}) {
    QJsonObject entry{
        {"senderRole", role}, {"senderDisplayName", name}, {"createdAt", at}, {"message", text}};
    // A message without files has no "attachments" member at all, not an empty array.
    if (!attachments.isEmpty())
        entry.insert("attachments", attachments);
    return entry;
}

} // namespace

QJsonObject supportSection() {
    const QJsonArray annMessages{
        message("client", "Ann Able", "2025-03-05T09:12:00Z", "Does the carry work on console?"),
        message("staff", "Mira · Quolm Support", "2025-03-05T09:20:00Z", "Yes, see the queue",
                QJsonArray{QJsonObject{{"name", "queue.png"}, {"sample", "png"}}}),
        message("staff", "Mira · Quolm Support", "2025-03-05T09:31:00Z", "Our refund policy",
                QJsonArray{QJsonObject{{"name", "policy.pdf"}, {"sample", "pdf"}}}),
    };
    // Amounts are in minor units, so the two currencies scale differently: 1999 in USD is 19.99
    // dollars, while 3500 in JPY is 3500 yen, as the yen has no smaller unit.
    const QJsonArray progress{
        QJsonObject{{"id", "case_usd_0001"},
                    {"status", "processing"},
                    {"updatedAt", "2025-03-06T10:15:00Z"},
                    {"financial", QJsonArray{QJsonObject{{"id", "fin_1"},
                                                         {"type", "refund"},
                                                         {"currency", "USD"},
                                                         {"amountMinor", 1999},
                                                         {"status", "approved"}}}}},
        QJsonObject{{"id", "case_jpy_0002"},
                    {"status", "resolved"},
                    {"updatedAt", "2025-03-04T18:40:00Z"},
                    {"financial", QJsonArray{QJsonObject{{"id", "fin_2"},
                                                         {"type", "refund"},
                                                         {"currency", "JPY"},
                                                         {"amountMinor", 3500},
                                                         {"status", "succeeded"}}}}},
    };
    // "createdAt" repeats the time of Ann's first message, so keep the two equal when changing
    // either.
    return {
        {"conversations", QJsonArray{QJsonObject{{"account", "acct_ann"},
                                                 {"status", "handling"},
                                                 {"assignedSupportDisplayName", "Mira · Quolm Support"},
                                                 {"createdAt", "2025-03-05T09:12:00Z"},
                                                 {"unread", 1},
                                                 {"messages", annMessages}}}},
        {"progress", QJsonArray{QJsonObject{{"account", "acct_ann"}, {"items", progress}}}},
    };
}

QJsonObject upload(const QString &conversationId, const QString &name, const QByteArray &bytes,
                   const QString &requestId) {
    // Base64 is plain ASCII, so the Latin-1 conversion loses nothing, whatever bytes the file
    // holds.
    return {{"conversationId", conversationId},
            {"name", name},
            {"data", QString::fromLatin1(bytes.toBase64())},
            {"clientRequestId", requestId}};
}

} // namespace supportworld

bool SupportWorld::startSupportWorld() {
    QJsonObject fixture = chatworld::fixtureObject();
    fixture.insert("support", supportworld::supportSection());
    QString error;
    if (m_harness.startSignedIn(chatworld::compact(fixture), m_clock, &m_ann, &m_bob, &error))
        return true;
    qWarning("%s", qPrintable(error));
    return false;
}

QJsonArray SupportWorld::conversations(const QString &token) {
    return call("GET", QStringLiteral("/api/v1/support/conversations"), token).json()["items"].toArray();
}

DevServerHarness::Answer SupportWorld::create(const QString &token, const QString &requestId) {
    return call("POST", QStringLiteral("/api/v1/support/conversations"), token,
                chatworld::compact({{"clientRequestId", requestId}}));
}

// query goes straight after "messages", so a caller must include the leading question mark; the
// default gives the bare path. Both values are filled in by one arg() call, so a percent sequence
// inside either of them is not taken for a placeholder.
QJsonArray SupportWorld::messages(const QString &token, const QString &conversationId, const QString &query) {
    return call("GET",
                QStringLiteral("/api/v1/support/conversations/%1/messages%2").arg(conversationId, query),
                token)
        .json()["items"]
        .toArray();
}

DevServerHarness::Answer SupportWorld::send(const QString &token, const QString &conversationId,
                                            const QJsonObject &body) {
    return call("POST", QStringLiteral("/api/v1/support/conversations/%1/messages").arg(conversationId),
                token, chatworld::compact(body));
}

DevServerHarness::Answer SupportWorld::uploadAs(const QString &token, const QJsonObject &body) {
    return call("POST", QStringLiteral("/api/v1/support/attachments"), token, chatworld::compact(body));
}

// Adds up every conversation in a newly fetched list; one without a numeric "unreadCount" counts
// as 0.
int SupportWorld::unreadOf(const QString &token) {
    int sum = 0;
    for (const QJsonValue &item : conversations(token))
        sum += item["unreadCount"].toInt();
    return sum;
}

} // namespace quolm::test
