/*
 * Creates, reads and writes the Ed25519 key that signs updates. Generated and parsed keys share
 * one in-memory form, a key id and a 64-byte libsodium secret key, from which the public key is
 * derived on request. Reading recomputes the key pair from its seed, so a file whose two halves
 * disagree is rejected before it can sign.
 */
#include "native/updater/MinisignSecretKey.h"

#include "common/Failure.h"
#include "native/updater/MinisignText.h"
#include "native/updater/Sodium.h"

#include <sodium.h>

namespace quolm::updater {

namespace {

const QByteArray algorithm = QByteArrayLiteral("Ed");

[[noreturn]] void refuse() {
    throw Failure(QStringLiteral("UPDATE_SECRET_KEY_INVALID"));
}

unsigned char *bytes(QByteArray &data) {
    return reinterpret_cast<unsigned char *>(data.data());
}
const unsigned char *bytes(const QByteArray &data) {
    return reinterpret_cast<const unsigned char *>(data.constData());
}

} // namespace

MinisignSecretKey MinisignSecretKey::generate() {
    // libsodium must be initialised before the key pair and the random id are drawn from it.
    ensureSodium();
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(bytes(publicKey), bytes(secretKey));
    QByteArray keyId(keyIdSize, Qt::Uninitialized);
    randombytes_buf(keyId.data(), keyIdSize);
    return MinisignSecretKey(keyId, secretKey);
}

MinisignSecretKey MinisignSecretKey::parse(const QByteArray &text) {
    ensureSodium();
    QByteArrayList keyLines;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.isEmpty() && !trimmed.startsWith('#'))
            keyLines.append(trimmed);
    }
    // Exactly one key line is accepted: a file with two keys is refused instead of the first being
    // picked.
    if (keyLines.size() != 1)
        refuse();
    const auto packed = MinisignText::fromBase64(keyLines.first());
    // The packed line holds 2 + 8 + 64 = 74 bytes.
    if (!packed || packed->size() != algorithm.size() + keyIdSize + secretKeySize ||
        !packed->startsWith(algorithm))
        refuse();
    const QByteArray secretKey = packed->mid(algorithm.size() + keyIdSize);

    // A damaged key would sign releases that no client accepts; catch it here.
    QByteArray derivedPublic(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray derivedSecret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    // Only the first 32 bytes, the seed, are read here. The result is seed plus recomputed public
    // key, so comparing all 64 bytes exposes a wrong public half.
    crypto_sign_seed_keypair(bytes(derivedPublic), bytes(derivedSecret), bytes(secretKey));
    const bool consistent = derivedSecret == secretKey;
    // Wiped before the branch, because refuse() throws and nothing after it would run.
    sodium_memzero(derivedSecret.data(), derivedSecret.size());
    if (!consistent)
        refuse();
    return MinisignSecretKey(packed->mid(algorithm.size(), keyIdSize), secretKey);
}

MinisignPublicKey MinisignSecretKey::publicKey() const {
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    // Copies the public half stored in the secret key, which parse has already matched to the
    // seed.
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(publicKey.data()), bytes(m_secretKey));
    return MinisignPublicKey::fromParts(m_keyId, publicKey);
}

QByteArray MinisignSecretKey::fileText() const {
    return QByteArrayLiteral("# Ed25519 update signing key of Quolm Raruri. Keep it secret.\n"
                             "# Format: Base64 of \"Ed\" + 8-byte key id + 64-byte libsodium secret key.\n"
                             "# Key id: ") +
           MinisignText::keyIdHex(m_keyId) + '\n' + (algorithm + m_keyId + m_secretKey).toBase64() + '\n';
}

} // namespace quolm::updater
