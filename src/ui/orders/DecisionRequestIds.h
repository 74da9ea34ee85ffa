#pragma once

#include <QHash>
#include <QString>

namespace quolm::ui {

// The client request ids of the customer's completion decisions. A decision
// keeps its id through every retry, so the server recognises a repeated
// submission; a dispute is that decision with its reason, so an edited reason
// is a new submission. A confirmation sends no reason and is one submission
// whatever the dispute form holds.
class DecisionRequestIds final {
public:
    static inline const QString confirm = QStringLiteral("confirm");
    static inline const QString dispute = QStringLiteral("dispute");

    // The id of the pair, made (a version 4 UUID) the first time it is asked for.
    QString idFor(const QString &decision, const QString &reason);
    // The pair went through: a later submission of it is a new one.
    void forget(const QString &decision, const QString &reason);
    void clear() { m_ids.clear(); }
    qsizetype size() const { return m_ids.size(); }

private:
    static QString keyOf(const QString &decision, const QString &reason);

    QHash<QString, QString> m_ids;
};

} // namespace quolm::ui
