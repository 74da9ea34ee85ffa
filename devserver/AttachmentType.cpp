/*
 * Matches a file's extension, in any letter case, with the first bytes of its content, or for text
 * with a scan of the whole content, and answers a media type only when both agree.
 */
#include "AttachmentType.h"

#include <QStringDecoder>

namespace quolm::devserver {

std::optional<QString> AttachmentType::mimeOf(const QString &name, const QByteArray &bytes) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString extension = name.mid(dot + 1).toLower();
    if (extension == QLatin1String("png") && bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n")))
        return QStringLiteral("image/png");
    if ((extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) &&
        bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QStringLiteral("image/jpeg");
    // A RIFF header holds a size in bytes 4 to 7, so the "WEBP" tag starts at byte 8.
    if (extension == QLatin1String("webp") && bytes.size() >= 12 && bytes.startsWith("RIFF") &&
        bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("pdf") && bytes.startsWith("%PDF-"))
        return QStringLiteral("application/pdf");
    if (extension == QLatin1String("txt") && isText(bytes))
        return QStringLiteral("text/plain");
    return std::nullopt;
}

bool AttachmentType::isText(const QByteArray &bytes) {
    if (bytes.contains('\0'))
        return false;
    // Stateless makes a sequence cut off at the end an error.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // QStringDecoder decodes only on conversion to QString, so this variable must stay for
    // hasError to mean anything.
    [[maybe_unused]] const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace quolm::devserver
