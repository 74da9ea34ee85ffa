#pragma once

#include "native/updater/MinisignPublicKey.h"
#include "native/updater/MinisignSignature.h"

#include <QString>

namespace quolm::updater {

// Checks a downloaded file against its detached minisign signature and the
// built-in public key. Every check must pass or the call throws:
//   "UPDATE_SIGNATURE_KEY_MISMATCH"      signed with a key of another id;
//   "UPDATE_SIGNATURE_MISMATCH"          the signature does not cover this file with this key;
//   "UPDATE_TRUSTED_COMMENT_MISMATCH"    the trusted comment is not the one that was signed;
//   "UPDATE_FILE_UNREADABLE"             the file cannot be read.
class SignatureVerifier {
public:
    explicit SignatureVerifier(MinisignPublicKey key)
        : m_key(std::move(key)) {}

    // The verified trusted comment.
    QString verifyFile(const QString &path, const MinisignSignature &signature) const;

private:
    MinisignPublicKey m_key;
};

} // namespace quolm::updater
