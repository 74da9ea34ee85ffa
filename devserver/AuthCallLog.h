#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

namespace quolm::devserver {

// The most recent calls to the sign-in service, so a test driving the real
// client from outside can see what the client asked and what it was told.
// Only the path, the status and the answer's "error" and "revoked" members
// are kept: never a token, a password or a request body.
class AuthCallLog {
public:
    static constexpr qsizetype capacity = 200;

    void record(const QString &path, int status, const QByteArray &answer);
    // Oldest first.
    QJsonArray toJson() const;

private:
    struct Call {
        QString path;
        int status = 0;
        QString error;
        bool hasRevoked = false;
        bool revoked = false;
    };
    QList<Call> m_calls;
};

} // namespace quolm::devserver
