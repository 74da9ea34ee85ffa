#pragma once

#include "native/updater/MinisignSecretKey.h"
#include "native/updater/MinisignSignature.h"

#include <QString>

namespace quolm {
class Clock;
}

namespace quolm::updater {

// Signs release files the way minisign does, for the signing tool and the
// tests: the signature over the file (its BLAKE2b-512 hash unless the legacy
// plain form is asked for), then the global signature over that signature
// and the trusted comment.
class MinisignSigner {
public:
    explicit MinisignSigner(MinisignSecretKey key)
        : m_key(std::move(key)) {}

    // minisign's default trusted comment: "timestamp:<unix seconds>\tfile:<file name>".
    static QString defaultTrustedComment(const QString &path, const Clock &clock);

    // Throws "UPDATE_FILE_UNREADABLE" when the file cannot be read and
    // "UPDATE_SIGNATURE_INVALID" for a comment that is not a single line.
    MinisignSignature
    signFile(const QString &path, const QString &trustedComment,
             MinisignSignature::Algorithm algorithm = MinisignSignature::Algorithm::Prehashed) const;

private:
    MinisignSecretKey m_key;
};

} // namespace quolm::updater
