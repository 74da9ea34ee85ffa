#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quolm::devserver {

// What the staff handed in when they finished an order, and what the
// customer decided about it. A record is {"completions": [{"evidenceIds":
// [...]}], "customerDispute"?: {"reason"}}; each evidence id names one
// screenshot. Records come from the fixture's optional "completions"
// section; an order that reaches "AWAITING_CONFIRMATION" without one gets
// two completions of two screenshots each the first time it is asked for.
// The book also keeps every decision the customer sent and the answer given
// to each client request id, so a retried decision is answered as before.
class CompletionBook final {
public:
    // Whether section (absent, or a list of {"serviceOrderId", "completions":
    // [{"evidenceIds": [non-empty strings]}], "customerDispute"?: {"reason"}})
    // can be taken over. Empty when it can, else what is wrong.
    static QString problem(const QJsonValue &section);
    // A new world: these records, no decisions and no remembered answers.
    void replace(const QJsonValue &section);

    // The record of the order (its id in path form) in that status: the one
    // kept, a new one for an order awaiting confirmation, or no completions.
    QJsonObject record(const QString &orderId, const QString &status);
    void setDispute(const QString &orderId, const QString &reason);

    // The order whose record names evidenceId; nullopt for an unknown id.
    std::optional<QString> orderOfEvidence(const QString &evidenceId) const;
    // The screenshot: a 2 × 2 PNG whose colour follows from the id.
    static QByteArray evidenceImage(const QString &evidenceId);

    struct Answer {
        QString orderId;
        QString decision;
        QString reason;
        int status = 0;
        QJsonObject body;
    };
    // The answer given to an earlier decision with this client request id
    // from this account.
    std::optional<Answer> answered(const QString &accountId, const QString &clientRequestId) const;
    void remember(const QString &accountId, const QString &clientRequestId, const Answer &answer);

    // Every decision received, oldest first, as the /dev/ control lists them.
    void logDecision(const QJsonObject &entry) { m_decisions.append(entry); }
    const QJsonArray &decisions() const { return m_decisions; }

private:
    static QString answerKey(const QString &accountId, const QString &clientRequestId);

    QHash<QString, QJsonObject> m_records; // by order id in path form
    QHash<QString, Answer> m_answers;
    QJsonArray m_decisions;
};

} // namespace quolm::devserver
