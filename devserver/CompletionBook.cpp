/*
 * Keeps completion records by order id, remembered answers by account and client request id, and a
 * running list of decisions. Fixture data goes through problem() first and then replace(), which
 * takes the shape for granted. Records also come into being later, when record() is asked about an
 * order awaiting confirmation or setDispute() meets an order without one. Evidence ids are
 * resolved by searching these same records.
 */
#include "CompletionBook.h"

#include "OrderBook.h"
#include "PngImage.h"

#include <QHashFunctions>

namespace quolm::devserver {

namespace {

const QString completionsKey = QStringLiteral("completions");
const QString evidenceIdsKey = QStringLiteral("evidenceIds");
const QString disputeKey = QStringLiteral("customerDispute");

} // namespace

QString CompletionBook::problem(const QJsonValue &section) {
    if (section.isUndefined())
        return {};
    if (!section.isArray())
        return QStringLiteral("\"completions\" must be an array");
    const QJsonArray records = section.toArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        // The quote opened here is closed by each message: for the third entry, where plus the
        // rest reads "completions[2].completions" must be an array.
        const QString where = QStringLiteral("\"completions[%1]").arg(i);
        const QJsonValue record = records.at(i);
        // Indexing a value that is not an object gives undefined, so this read is harmless before
        // the isObject() test below.
        const QJsonValue id = record[QLatin1String("serviceOrderId")];
        if (!record.isObject() || OrderBook::idText(id).isEmpty())
            return where + QStringLiteral("\" must be an object with a \"serviceOrderId\"");
        if (!record[completionsKey].isArray())
            return where + QStringLiteral(".completions\" must be an array");
        for (const QJsonValue &completion : record[completionsKey].toArray()) {
            if (!completion[evidenceIdsKey].isArray())
                return where + QStringLiteral(".completions\" entries need an \"evidenceIds\" array");
            for (const QJsonValue &evidence : completion[evidenceIdsKey].toArray()) {
                if (evidence.toString().isEmpty())
                    return where + QStringLiteral(".completions\" evidence ids must be non-empty strings");
            }
        }
        // Only an absent dispute may be skipped; an explicit null has no "reason" string and is
        // rejected.
        const QJsonValue dispute = record[disputeKey];
        if (!dispute.isUndefined() && !dispute[QLatin1String("reason")].isString())
            return where + QStringLiteral(".customerDispute\" must be {\"reason\": string}");
    }
    return {};
}

void CompletionBook::replace(const QJsonValue &section) {
    m_records.clear();
    m_answers.clear();
    m_decisions = {};
    for (const QJsonValue &entry : section.toArray()) {
        // Only the completions and the dispute are carried over. When two entries share an order
        // id, the later one replaces the earlier.
        QJsonObject record{{completionsKey, entry[completionsKey]}};
        if (entry.toObject().contains(disputeKey))
            record.insert(disputeKey, entry[disputeKey]);
        m_records.insert(OrderBook::idText(entry[QLatin1String("serviceOrderId")]), record);
    }
}

QJsonObject CompletionBook::record(const QString &orderId, const QString &status) {
    if (const auto kept = m_records.constFind(orderId); kept != m_records.cend())
        return *kept;
    // Nothing is stored for other statuses, so an order that reaches "AWAITING_CONFIRMATION" later
    // still gets its completions made below.
    if (status != QLatin1String("AWAITING_CONFIRMATION"))
        return {{completionsKey, QJsonArray()}};
    // Every worker of a demo team hands in two screenshots.
    QJsonArray completions;
    for (int worker = 1; worker <= 2; ++worker) {
        QJsonArray evidence;
        // Order 42 gets ev_42_1_1, ev_42_1_2, ev_42_2_1 and ev_42_2_2.
        for (int shot = 1; shot <= 2; ++shot)
            evidence.append(QStringLiteral("ev_%1_%2_%3").arg(orderId).arg(worker).arg(shot));
        completions.append(QJsonObject{{evidenceIdsKey, evidence}});
    }
    const QJsonObject made{{completionsKey, completions}};
    // Stored so that orderOfEvidence() can find the ids just handed out.
    m_records.insert(orderId, made);
    return made;
}

void CompletionBook::setDispute(const QString &orderId, const QString &reason) {
    // Completions already kept stay as they are; an earlier dispute is overwritten.
    QJsonObject record = m_records.value(orderId, QJsonObject{{completionsKey, QJsonArray()}});
    record.insert(disputeKey, QJsonObject{{QStringLiteral("reason"), reason}});
    m_records.insert(orderId, record);
}

std::optional<QString> CompletionBook::orderOfEvidence(const QString &evidenceId) const {
    // A linear search over stored records, so a generated id is known only once record() has made
    // it.
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        for (const QJsonValue &completion : it->value(completionsKey).toArray()) {
            if (completion[evidenceIdsKey].toArray().contains(evidenceId))
                return it.key();
        }
    }
    return std::nullopt;
}

QByteArray CompletionBook::evidenceImage(const QString &evidenceId) {
    // A fixed seed: the same id shows the same colour in every run.
    return PngImage::solid(2, 2, quint32(qHash(evidenceId, 7)) & 0xFFFFFFu);
}

QString CompletionBook::answerKey(const QString &accountId, const QString &clientRequestId) {
    // The line break keeps the two parts apart: accounts "a" and "ab" with requests "bc" and "c"
    // would otherwise share the key "abc".
    return accountId + QLatin1Char('\n') + clientRequestId;
}

std::optional<CompletionBook::Answer> CompletionBook::answered(const QString &accountId,
                                                               const QString &clientRequestId) const {
    const auto it = m_answers.constFind(answerKey(accountId, clientRequestId));
    if (it == m_answers.cend())
        return std::nullopt;
    return *it;
}

void CompletionBook::remember(const QString &accountId, const QString &clientRequestId,
                              const Answer &answer) {
    m_answers.insert(answerKey(accountId, clientRequestId), answer);
}

} // namespace quolm::devserver
