/*
 * Produces the bytes a file signature is checked against: a hash built up 64 KiB at a time, or the
 * whole content. Both ways throw the same code when opening or reading fails, so a partial read
 * yields no result.
 */
#include "native/updater/SignedFileReader.h"

#include "common/Failure.h"
#include "native/updater/Sodium.h"

#include <QFile>

#include <sodium.h>

namespace quolm::updater {

namespace {

constexpr qint64 chunkSize = 64 * 1024;

[[noreturn]] void unreadable() {
    throw Failure(QStringLiteral("UPDATE_FILE_UNREADABLE"));
}

} // namespace

QByteArray SignedFileReader::blake2b512(const QString &path) {
    ensureSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable();
    crypto_generichash_state state;
    // The null key selects the unkeyed hash. The output length enters the hash itself, so it must
    // equal the one given to the final call.
    crypto_generichash_init(&state, nullptr, 0, hashSize);
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunkSize);
        if (read < 0)
            unreadable();
        if (read == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(read));
    }
    QByteArray hash(hashSize, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(hash.data()), hashSize);
    return hash;
}

QByteArray SignedFileReader::contents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        unreadable();
    // readAll() has no failure value: an empty result may be an empty file or an error, so the
    // error state decides.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        unreadable();
    return data;
}

} // namespace quolm::updater
