#pragma once

#include <QByteArray>

namespace quolm::updater {

// A detached signature in minisign's four-line form:
//   untrusted comment: <text>
//   Base64 of algorithm ("Ed" plain, "ED" over the BLAKE2b-512 hash) + 8-byte key id + 64-byte signature
//   trusted comment: <text>
//   Base64 of the 64-byte global signature over (signature || trusted comment)
// Only the parsing lives here; SignatureVerifier checks it.
class MinisignSignature {
public:
    enum class Algorithm { Plain, Prehashed };

    static constexpr int keyIdSize = 8;
    static constexpr int signatureSize = 64;

    // Reads the four-line text, or the Base64 of it (the form update services
    // in the style of Tauri put into a release record). Any deviation (line
    // count, prefixes, Base64, lengths, algorithm) throws
    // "UPDATE_SIGNATURE_INVALID".
    static MinisignSignature parse(const QByteArray &text);
    // A signature from its parts, as the signer makes it; the comments must
    // be single lines.
    static MinisignSignature fromParts(Algorithm algorithm, const QByteArray &keyId,
                                       const QByteArray &signature, const QByteArray &untrustedComment,
                                       const QByteArray &trustedComment, const QByteArray &globalSignature);

    Algorithm algorithm() const { return m_algorithm; }
    const QByteArray &keyId() const { return m_keyId; }
    const QByteArray &signature() const { return m_signature; }
    // The comment texts without their "untrusted comment: " /
    // "trusted comment: " prefixes.
    const QByteArray &untrustedComment() const { return m_untrustedComment; }
    const QByteArray &trustedComment() const { return m_trustedComment; }
    const QByteArray &globalSignature() const { return m_globalSignature; }

    // The four lines, each ending in a line end.
    QByteArray fileText() const;

private:
    MinisignSignature() = default;
    static MinisignSignature parseFileText(const QByteArray &text);

    Algorithm m_algorithm = Algorithm::Prehashed;
    QByteArray m_keyId;
    QByteArray m_signature;
    QByteArray m_untrustedComment;
    QByteArray m_trustedComment;
    QByteArray m_globalSignature;
};

} // namespace quolm::updater
