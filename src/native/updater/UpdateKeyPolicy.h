#pragma once

#include <QString>
#include <QUrl>

namespace quolm::updater {

// Which update key a build may trust. The development key signs the stand-in
// service's test releases and its secret half is in the repository: it is
// trusted only by a build whose core API origin is the loopback interface.
// A build for any other origin that carries it would accept whatever anyone
// signs with it.
class UpdateKeyPolicy {
public:
    // Why publicKey must not be trusted with coreApiOrigin, or an empty
    // string. Keys are compared by their key bytes, whatever their comment
    // or key id; a key that cannot be read is left to the signature check.
    static QString refusal(const QString &publicKey, const QString &developmentKey,
                           const QUrl &coreApiOrigin);
};

} // namespace quolm::updater
