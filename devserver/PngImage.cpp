/*
 * Builds a truecolour PNG in memory: the signature, then the IHDR, IDAT and IEND chunks. solid()
 * lays out the header and the raw pixel rows, chunk() frames each part with its length and
 * checksum, and crc32() computes that checksum from a table built on first use. Multi-byte numbers
 * go out big-endian, as PNG requires.
 */
#include "PngImage.h"

#include <QtEndian>

#include <algorithm>
#include <array>

namespace quolm::devserver {

namespace {

void appendBigEndian(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

quint32 PngImage::crc32(const QByteArray &bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray PngImage::chunk(const char type[4], const QByteArray &data) {
    QByteArray out;
    appendBigEndian(out, quint32(data.size()));
    // The checksum covers the type and the data but not the length, so these two are joined before
    // crc32() sees them.
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(out, crc32(typed));
    return out;
}

QByteArray PngImage::solid(int width, int height, quint32 rgb) {
    width = std::clamp(width, 1, 256);
    height = std::clamp(height, 1, 256);
    QByteArray header;
    appendBigEndian(header, quint32(width));
    appendBigEndian(header, quint32(height));
    // Bit depth 8, colour type 2 (RGB), deflate, adaptive filters, no interlace.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));

    // A row takes 1 + 3 × width bytes, so a 2 × 2 image gives 14 bytes before compression.
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        rows.append(char(0)); // filter: none
        for (int x = 0; x < width; ++x)
            rows.append(char((rgb >> 16) & 0xFF)).append(char((rgb >> 8) & 0xFF)).append(char(rgb & 0xFF));
    }
    // qCompress writes a zlib stream after a four-byte length of its own.
    const QByteArray zlib = qCompress(rows).mid(4);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(chunk("IHDR", header));
    png.append(chunk("IDAT", zlib));
    png.append(chunk("IEND", {}));
    return png;
}

} // namespace quolm::devserver
