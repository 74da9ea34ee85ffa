/*
 * Checks two signatures with the same key: first the one over the file, then the global one over
 * that signature and the trusted comment. The comment is returned only after both hold. A
 * differing key id ends the call before the file is read.
 */
#include "native/updater/SignatureVerifier.h"

#include "common/Failure.h"
#include "native/updater/SignedFileReader.h"
#include "native/updater/Sodium.h"

#include <sodium.h>

namespace quolm::updater {

namespace {

// libsodium takes no length for the signature or the key: it reads 64 and 32 bytes, so the arrays
// must hold at least that many.
bool verifies(const QByteArray &signature, const QByteArray &message, const QByteArray &key) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData())) == 0;
}

} // namespace

QString SignatureVerifier::verifyFile(const QString &path, const MinisignSignature &signature) const {
    ensureSodium();
    // The key id only names the key; the cryptographic checks below are what
    // bind the file to it.
    if (signature.keyId() != m_key.keyId())
        throw Failure(QStringLiteral("UPDATE_SIGNATURE_KEY_MISMATCH"));

    const QByteArray message = signature.algorithm() == MinisignSignature::Algorithm::Prehashed
                                   ? SignedFileReader::blake2b512(path)
                                   : SignedFileReader::contents(path);
    if (!verifies(signature.signature(), message, m_key.key()))
        throw Failure(QStringLiteral("UPDATE_SIGNATURE_MISMATCH"));

    // Joining the file's signature to the comment ties the two together: a comment taken from
    // another signature fails here.
    if (!verifies(signature.globalSignature(), signature.signature() + signature.trustedComment(),
                  m_key.key()))
        throw Failure(QStringLiteral("UPDATE_TRUSTED_COMMENT_MISMATCH"));
    return QString::fromUtf8(signature.trustedComment());
}

} // namespace quolm::updater
