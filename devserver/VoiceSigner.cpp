/*
 * Makes and verifies user signatures without keeping a list of them: a check needs only the text,
 * the secret and the clock. Signing joins user, room and expiry with newlines and appends an
 * HMAC-SHA256 over exactly those bytes. Checking recomputes that MAC over the decoded payload
 * before it reads a single field, so nothing in the payload counts until it is proven genuine.
 */
#include "VoiceSigner.h"

#include "common/Clock.h"

#include <QCryptographicHash>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace quolm::devserver {

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// Equal-time comparison: how long a refusal takes must not tell how much of
// a forged MAC was right.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

VoiceSigner::VoiceSigner()
    : m_secret(32, Qt::Uninitialized)
    , m_clock(&SystemClock::instance()) {
    // The buffer starts uninitialized and is filled in whole 32-bit words: 32 / 4 = 8. A length
    // that is not a multiple of four would leave its tail unfilled.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_secret.data()),
                                          m_secret.size() / qsizetype(sizeof(quint32)));
}

QByteArray VoiceSigner::mac(const QByteArray &payload) const {
    return QMessageAuthenticationCode::hash(payload, m_secret, QCryptographicHash::Sha256);
}

QString VoiceSigner::sign(const QString &userId, const QString &roomId) const {
    const QByteArray payload =
        userId.toUtf8() + '\n' + roomId.toUtf8() + '\n' + QByteArray::number(m_clock->nowMs() + m_lifetimeMs);
    return QString::fromLatin1(payload.toBase64(base64url) + '.' + mac(payload).toBase64(base64url));
}

VoiceSigner::Check VoiceSigner::check(const QString &userSig, const QString &userId,
                                      const QString &roomId) const {
    const QList<QByteArray> parts = userSig.toLatin1().split('.');
    if (parts.size() != 2)
        return Check::Invalid;
    const auto payload =
        QByteArray::fromBase64Encoding(parts.at(0), base64url | QByteArray::AbortOnBase64DecodingErrors);
    const auto signature =
        QByteArray::fromBase64Encoding(parts.at(1), base64url | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload || !signature || !sameBytes(mac(payload.decoded), signature.decoded))
        return Check::Invalid;
    // Exactly three fields are accepted, so an id that itself contains a newline yields a fourth
    // and is refused as Invalid.
    const QList<QByteArray> fields = payload.decoded.split('\n');
    if (fields.size() != 3 || QString::fromUtf8(fields.at(0)) != userId)
        return Check::Invalid;
    // Tested before the expiry: a signature that is both old and for another room reports
    // OtherRoom.
    if (QString::fromUtf8(fields.at(1)) != roomId)
        return Check::OtherRoom;
    bool number = false;
    const qint64 expiresAtMs = fields.at(2).toLongLong(&number);
    // The expiry moment itself is already too late: signed at 1000 with a lifetime of 600000, a
    // signature holds at 600999 and is refused at 601000.
    if (!number || expiresAtMs <= m_clock->nowMs())
        return Check::Expired;
    return Check::Valid;
}

QString VoiceSigner::code(Check check) {
    switch (check) {
    case Check::Valid:
        return {};
    case Check::Invalid:
        return QStringLiteral("VOICE_SIGNATURE_INVALID");
    case Check::Expired:
        return QStringLiteral("VOICE_SIGNATURE_EXPIRED");
    case Check::OtherRoom:
        return QStringLiteral("VOICE_ROOM_MISMATCH");
    }
    return QStringLiteral("VOICE_SIGNATURE_INVALID");
}

} // namespace quolm::devserver
