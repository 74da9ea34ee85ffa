#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quolm::devserver {

// A demo account's password as the fixture stores it: PBKDF2-HMAC-SHA256
// with a salt of its own, written "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (salt and hash in base64). The password itself is never kept, so a fixture
// or a memory dump gives away nothing a real site's database would not.
class PasswordHash final {
public:
    // nullopt, with error (when given) saying why, for anything but the form above.
    static std::optional<PasswordHash> parse(const QString &text, QString *error = nullptr);

    // A fresh hash with a random salt, in the fixture's text form; for tools
    // and tests that write fixtures.
    static QString create(const QString &password, int iterations);

    // Compares in constant time, so the answer's timing tells nothing about
    // how much of a guess was right.
    bool matches(const QString &password) const;

private:
    PasswordHash(int iterations, QByteArray salt, QByteArray hash);

    static QByteArray derive(const QString &password, const QByteArray &salt, int iterations, int length);

    int m_iterations;
    QByteArray m_salt;
    QByteArray m_hash;
};

} // namespace quolm::devserver
