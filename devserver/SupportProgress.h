#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

namespace quolm::devserver {

// What GET /api/v1/support/workspace/customer-progress reports: each
// account's support cases with their refunds and other financial requests,
// and whether the whole feature answers at all (a server without it answers
// 404, a broken one 500).
class SupportProgress final {
public:
    enum class Failure { None, NotFound, ServerError };

    // Whether items can be taken over: a list of objects, each with a
    // non-empty string "id" and, when present, a list "financial" of objects.
    // Empty when they can, else what is wrong.
    static QString problem(const QJsonValue &items);

    // Served as they are; an account without any gets an empty list.
    QJsonArray items(const QString &accountId) const { return m_items.value(accountId); }
    void setItems(const QString &accountId, const QJsonArray &items) { m_items.insert(accountId, items); }

    Failure failure() const { return m_failure; }
    void setFailure(Failure failure) { m_failure = failure; }

    void clear();

private:
    QHash<QString, QJsonArray> m_items;
    Failure m_failure = Failure::None;
};

} // namespace quolm::devserver
