/*
 * Keeps a bounded list of answered calls and writes it out as JSON, reducing each answer to its
 * outcome as it comes in.
 */
#include "AuthCallLog.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quolm::devserver {

void AuthCallLog::record(const QString &path, int status, const QByteArray &answer) {
    Call call{path, status, {}, false, false};
    // An answer that is not a JSON object reads as an empty one, so the call is still kept, with
    // no error and no revoked flag.
    const QJsonObject body = QJsonDocument::fromJson(answer).object();
    call.error = body.value(QLatin1String("error")).toString();
    const QJsonValue revoked = body.value(QLatin1String("revoked"));
    call.hasRevoked = revoked.isBool();
    call.revoked = revoked.toBool();
    // A long demo session must not grow the server without bound.
    if (m_calls.size() == capacity)
        m_calls.removeFirst();
    m_calls.append(std::move(call));
}

QJsonArray AuthCallLog::toJson() const {
    QJsonArray calls;
    for (const Call &call : m_calls) {
        QJsonObject entry{{QStringLiteral("path"), call.path}, {QStringLiteral("status"), call.status}};
        if (!call.error.isEmpty())
            entry.insert(QStringLiteral("error"), call.error);
        // Tested apart from the value, so an answer of false is still listed.
        if (call.hasRevoked)
            entry.insert(QStringLiteral("revoked"), call.revoked);
        calls.append(entry);
    }
    return calls;
}

} // namespace quolm::devserver
