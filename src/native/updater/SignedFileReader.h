#pragma once

#include <QByteArray>
#include <QString>

namespace quolm::updater {

// What the signer and the verifier compute over a file: its BLAKE2b-512 hash,
// read in chunks so an installer never has to fit in memory, or (for the
// legacy plain signatures) its whole content. An unreadable file throws
// "UPDATE_FILE_UNREADABLE".
class SignedFileReader {
public:
    static constexpr int hashSize = 64;

    static QByteArray blake2b512(const QString &path);
    static QByteArray contents(const QString &path);
};

} // namespace quolm::updater
