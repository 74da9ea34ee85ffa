/*
 * Converts an Ed25519 public key between its raw parts and two text forms: a two-line key file and
 * the Base64 of that whole file. Both text forms go through one layout check, and fromParts checks
 * sizes, so a parsed or assembled key has an 8-byte id and a 32-byte key.
 */
#include "native/updater/MinisignPublicKey.h"

#include "common/Failure.h"
#include "native/updater/MinisignText.h"

namespace quolm::updater {

namespace {

const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray algorithm = QByteArrayLiteral("Ed");

[[noreturn]] void refuse() {
    throw Failure(QStringLiteral("UPDATE_KEY_INVALID"));
}

} // namespace

MinisignPublicKey MinisignPublicKey::parse(const QByteArray &text) {
    const QByteArray trimmed = text.trimmed();
    if (trimmed.startsWith(untrustedPrefix))
        return parseFileText(trimmed);
    // Base64 of the key line alone also decodes, but it lacks the comment prefix and is refused.
    const auto fileText = MinisignText::fromBase64(trimmed);
    if (!fileText || !fileText->startsWith(untrustedPrefix))
        refuse();
    return parseFileText(*fileText);
}

MinisignPublicKey MinisignPublicKey::parseFileText(const QByteArray &text) {
    const auto lines = MinisignText::lines(text);
    if (!lines || lines->size() != 2 || !lines->at(0).startsWith(untrustedPrefix))
        refuse();
    const auto packed = MinisignText::fromBase64(lines->at(1));
    // The exact size is 2 + 8 + 32 = 42 bytes, so the slices below cannot come out short.
    if (!packed || packed->size() != algorithm.size() + keyIdSize + keySize || !packed->startsWith(algorithm))
        refuse();
    return MinisignPublicKey(packed->mid(algorithm.size(), keyIdSize),
                             packed->mid(algorithm.size() + keyIdSize, keySize));
}

MinisignPublicKey MinisignPublicKey::fromParts(const QByteArray &keyId, const QByteArray &key) {
    if (keyId.size() != keyIdSize || key.size() != keySize)
        refuse();
    return MinisignPublicKey(keyId, key);
}

QString MinisignPublicKey::keyIdHex() const {
    return QString::fromLatin1(MinisignText::keyIdHex(m_keyId));
}

QByteArray MinisignPublicKey::fileText() const {
    // The id in this comment is only for readers; parsing takes it from the packed bytes.
    return untrustedPrefix + "minisign public key " + MinisignText::keyIdHex(m_keyId) + '\n' +
           (algorithm + m_keyId + m_key).toBase64() + '\n';
}

QByteArray MinisignPublicKey::configuredForm() const {
    return fileText().toBase64();
}

} // namespace quolm::updater
