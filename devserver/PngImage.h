#pragma once

#include <QByteArray>

namespace quolm::devserver {

// A small PNG file of one colour, made without an image library: the
// completion screenshots the stand-in serves only have to be real images.
class PngImage final {
public:
    // An 8-bit RGB image of width × height pixels (each 1 to 256), filled
    // with the colour 0xRRGGBB.
    static QByteArray solid(int width, int height, quint32 rgb);

private:
    static QByteArray chunk(const char type[4], const QByteArray &data);
    static quint32 crc32(const QByteArray &bytes);
};

} // namespace quolm::devserver
