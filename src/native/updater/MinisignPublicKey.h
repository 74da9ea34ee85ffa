#pragma once

#include <QByteArray>
#include <QString>

namespace quolm::updater {

// The Ed25519 public key that every update must be signed with, in minisign's
// key-file form: "untrusted comment: ..." then a Base64 line of the algorithm
// "Ed", an 8-byte key id and the 32-byte public key. The build carries it as
// the Base64 of that whole two-line text (the "configured form").
class MinisignPublicKey {
public:
    static constexpr int keyIdSize = 8;
    static constexpr int keySize = 32;

    // Reads the configured form or the bare two-line file text. Anything else
    // throws "UPDATE_KEY_INVALID".
    static MinisignPublicKey parse(const QByteArray &text);
    // A key from its parts; throws "UPDATE_KEY_INVALID" on wrong sizes.
    static MinisignPublicKey fromParts(const QByteArray &keyId, const QByteArray &key);

    const QByteArray &keyId() const { return m_keyId; }
    const QByteArray &key() const { return m_key; }
    // The key id as minisign prints it ("5EE3D1EFF0530686").
    QString keyIdHex() const;

    // The two-line key file, ending in a line end.
    QByteArray fileText() const;
    // Base64 of fileText(): the value the build is configured with.
    QByteArray configuredForm() const;

    friend bool operator==(const MinisignPublicKey &, const MinisignPublicKey &) = default;

private:
    MinisignPublicKey(QByteArray keyId, QByteArray key)
        : m_keyId(std::move(keyId))
        , m_key(std::move(key)) {}
    static MinisignPublicKey parseFileText(const QByteArray &text);

    QByteArray m_keyId;
    QByteArray m_key;
};

} // namespace quolm::updater
