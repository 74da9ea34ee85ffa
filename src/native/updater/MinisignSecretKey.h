#pragma once

#include "native/updater/MinisignPublicKey.h"

#include <QByteArray>

namespace quolm::updater {

// An Ed25519 update-signing key as the signing tool keeps it on disk: "#"
// comment lines, then one Base64 line of "Ed" + 8-byte key id + 64-byte
// libsodium secret key (seed followed by the public key). The key never
// leaves the machine that signs releases; the client never sees this class.
class MinisignSecretKey {
public:
    static constexpr int keyIdSize = MinisignPublicKey::keyIdSize;
    static constexpr int secretKeySize = 64;

    // A fresh key pair with a random key id.
    static MinisignSecretKey generate();
    // Reads the key file; a wrong layout, or a public half that does not
    // belong to the seed, throws "UPDATE_SECRET_KEY_INVALID".
    static MinisignSecretKey parse(const QByteArray &text);

    const QByteArray &keyId() const { return m_keyId; }
    const QByteArray &secretKey() const { return m_secretKey; }
    MinisignPublicKey publicKey() const;

    // The key file: comment lines naming the key id, then the key line.
    QByteArray fileText() const;

private:
    MinisignSecretKey(QByteArray keyId, QByteArray secretKey)
        : m_keyId(std::move(keyId))
        , m_secretKey(std::move(secretKey)) {}

    QByteArray m_keyId;
    QByteArray m_secretKey;
};

} // namespace quolm::updater
