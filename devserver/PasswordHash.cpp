/*
 * Turns passwords into salted PBKDF2 text and checks guesses against it. matches repeats the
 * derivation that create made, using the salt, iteration count and length that parse read from the
 * text. The constructor is private, so parse's checks hold for the values matches works with.
 */
#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace quolm::devserver {

namespace {

const QString scheme = QStringLiteral("pbkdf2-sha256");
// Bounds the time one matches call can take, which grows with the iteration count.
constexpr int maxIterations = 10'000'000;
// Must stay a multiple of 4, as create fills the salt in 32-bit words, here four of them.
constexpr int saltLength = 16;
constexpr int hashLength = 32;

std::optional<PasswordHash> fail(QString *error, const QString &why) {
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

PasswordHash::PasswordHash(int iterations, QByteArray salt, QByteArray hash)
    : m_iterations(iterations)
    , m_salt(std::move(salt))
    , m_hash(std::move(hash)) {}

std::optional<PasswordHash> PasswordHash::parse(const QString &text, QString *error) {
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != scheme)
        return fail(error, QStringLiteral("must read \"pbkdf2-sha256$<iterations>$<salt>$<hash>\""));
    bool isNumber = false;
    // toInt also fails for numbers too large for an int, so these get the same message as text.
    const int iterations = parts.at(1).toInt(&isNumber);
    if (!isNumber || iterations < 1 || iterations > maxIterations)
        return fail(error, QStringLiteral("the iteration count must be from 1 to %1").arg(maxIterations));
    // Without the abort option, decoding would skip stray characters and accept a damaged salt or
    // hash.
    const auto decode = [](const QString &part) {
        return QByteArray::fromBase64Encoding(part.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    };
    const auto salt = decode(parts.at(2));
    const auto hash = decode(parts.at(3));
    if (!salt || salt.decoded.isEmpty())
        return fail(error, QStringLiteral("the salt must be non-empty base64"));
    // The minimum also matters to matches: with an empty hash its loop would not run and every
    // password would match.
    if (!hash || hash.decoded.size() < 16)
        return fail(error, QStringLiteral("the hash must be base64 of at least 16 bytes"));
    return PasswordHash(iterations, salt.decoded, hash.decoded);
}

QString PasswordHash::create(const QString &password, int iterations) {
    QByteArray salt(saltLength, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), saltLength / 4);
    return QStringList{scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, iterations, hashLength).toBase64())}
        .join(QLatin1Char('$'));
}

bool PasswordHash::matches(const QString &password) const {
    const QByteArray candidate = derive(password, m_salt, m_iterations, int(m_hash.size()));
    // Gathers the differing bits of all byte pairs: 0x41 against 0x43 leaves 0x02, and no later
    // pair can clear it.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < m_hash.size(); ++i)
        difference |= static_cast<unsigned char>(candidate.at(i) ^ m_hash.at(i));
    return difference == 0;
}

QByteArray PasswordHash::derive(const QString &password, const QByteArray &salt, int iterations, int length) {
    // The UTF-8 bytes are what is hashed; another encoding would stop stored hashes of non-ASCII
    // passwords from matching.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              quint64(length));
}

} // namespace quolm::devserver
