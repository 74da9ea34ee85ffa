#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <optional>

namespace quolm::updater {

// Line and Base64 handling shared by the minisign key and signature files.
class MinisignText {
public:
    // The lines of text: "\n"-separated, one "\r" before each "\n" tolerated,
    // one final line end optional. A text with an empty line anywhere else
    // answers none.
    static std::optional<QByteArrayList> lines(const QByteArray &text);
    // Strict Base64 (standard alphabet, padded); none on any stray character
    // or an empty input.
    static std::optional<QByteArray> fromBase64(const QByteArray &base64);
    // The eight key-id bytes as minisign prints them: the little-endian
    // number in upper-case hexadecimal.
    static QByteArray keyIdHex(const QByteArray &keyId);
};

} // namespace quolm::updater
