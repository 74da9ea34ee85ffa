/*
 * Strict text helpers shared by the key and signature formats, returning no value on malformed
 * input.
 */
#include "native/updater/MinisignText.h"

namespace quolm::updater {

std::optional<QByteArrayList> MinisignText::lines(const QByteArray &text) {
    QByteArrayList lines = text.split('\n');
    // "a\nb\n" splits into three pieces, the last empty. Only that one is dropped, so a further
    // blank line, or empty text, fails below.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            return std::nullopt;
    }
    return lines;
}

std::optional<QByteArray> MinisignText::fromBase64(const QByteArray &base64) {
    if (base64.isEmpty())
        return std::nullopt;
    // fromBase64Encoding tolerates a missing final padding; a signature or key
    // written by a minisign-compatible tool always carries it.
    if (base64.size() % 4 != 0)
        return std::nullopt;
    // Without the abort option Qt would skip invalid characters and still return bytes.
    const auto result = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

QByteArray MinisignText::keyIdHex(const QByteArray &keyId) {
    QByteArray reversed(keyId.size(), '\0');
    // The id is printed last byte first: stored 86 06 53 F0 EF D1 E3 5E reads 5EE3D1EFF0530686.
    std::copy(keyId.crbegin(), keyId.crend(), reversed.begin());
    return reversed.toHex().toUpper();
}

} // namespace quolm::updater
