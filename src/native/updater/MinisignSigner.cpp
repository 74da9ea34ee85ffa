/*
 * Signs a release file in two steps: first the file's hash or its contents, then that signature
 * joined with the trusted comment. The second step binds the comment to this file, so neither can
 * be swapped alone.
 */
#include "native/updater/MinisignSigner.h"

#include "common/Clock.h"
#include "native/updater/MinisignText.h"
#include "native/updater/SignedFileReader.h"
#include "native/updater/Sodium.h"

#include <QFileInfo>

#include <sodium.h>

namespace quolm::updater {

namespace {

QByteArray sign(const QByteArray &message, const QByteArray &secretKey) {
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The length output may be null because an Ed25519 signature is always 64 bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(secretKey.constData()));
    return signature;
}

} // namespace

QString MinisignSigner::defaultTrustedComment(const QString &path, const Clock &clock) {
    // Integer division drops the milliseconds (1999 ms gives 1), and only the file name is kept,
    // not its folder.
    return QStringLiteral("timestamp:%1\tfile:%2").arg(clock.nowMs() / 1000).arg(QFileInfo(path).fileName());
}

MinisignSignature MinisignSigner::signFile(const QString &path, const QString &trustedComment,
                                           MinisignSignature::Algorithm algorithm) const {
    ensureSodium();
    const QByteArray message = algorithm == MinisignSignature::Algorithm::Prehashed
                                   ? SignedFileReader::blake2b512(path)
                                   : SignedFileReader::contents(path);
    const QByteArray signature = sign(message, m_key.secretKey());
    const QByteArray comment = trustedComment.toUtf8();
    // The order matters: raw signature bytes first, then the comment's UTF-8 bytes without its
    // prefix.
    const QByteArray global = sign(signature + comment, m_key.secretKey());
    const QByteArray untrusted =
        "signature from quolm-sign secret key " + MinisignText::keyIdHex(m_key.keyId());
    // A trusted comment with a line break is refused here, after the file has been read and
    // signed.
    return MinisignSignature::fromParts(algorithm, m_key.keyId(), signature, untrusted, comment, global);
}

} // namespace quolm::updater
