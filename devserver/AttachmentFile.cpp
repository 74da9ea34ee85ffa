/*
 * Turns the JSON of an attachment into a named, typed file, or into a refusal with its error code
 * and HTTP status. Both ways in, Base64 data and samples made on the spot, end in one check that
 * tests the size first and then has the name and the bytes matched to a media type. A sample
 * therefore meets the same size and type rules as an upload.
 */
#include "AttachmentFile.h"

#include "AttachmentType.h"
#include "PdfDocument.h"
#include "PngImage.h"
#include "SupportAttachments.h"

#include <QJsonObject>

namespace quolm::devserver {

namespace {

constexpr qsizetype maxNameLength = 255;

AttachmentFile::Refusal invalid(const QString &why) {
    return {QStringLiteral("INVALID_REQUEST"), 400, why};
}

} // namespace

AttachmentFile::Checked AttachmentFile::checked(const QString &name, QByteArray bytes) {
    if (bytes.size() > SupportAttachments::maxBytes)
        return Refusal{QStringLiteral("ATTACHMENT_TOO_LARGE"), 413,
                       QStringLiteral("a file is at most %1 bytes").arg(SupportAttachments::maxBytes)};
    const std::optional<QString> mime = AttachmentType::mimeOf(name, bytes);
    if (!mime)
        return Refusal{QStringLiteral("ATTACHMENT_TYPE_NOT_ALLOWED"), 415,
                       QStringLiteral("PNG, JPEG, WEBP, PDF or TXT only, named after its type")};
    return AttachmentFile{name, *mime, std::move(bytes)};
}

AttachmentFile::Checked AttachmentFile::fromBase64(const QJsonValue &name, const QJsonValue &data) {
    // A value that is not a string reads as empty and is refused here. Trimming serves only this
    // test: the name goes on with its spaces.
    if (name.toString().trimmed().isEmpty() || name.toString().size() > maxNameLength)
        return invalid(
            QStringLiteral("\"name\" must be a file name of 1 to %1 characters").arg(maxNameLength));
    if (!data.isString())
        return invalid(QStringLiteral("\"data\" must be the file's bytes in Base64"));
    QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        data.toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Qt accepts Base64 without its closing padding, so the length test refuses that: "QUI" would
    // decode to "AB", but 3 is not a multiple of 4.
    if (!decoded || data.toString().size() % 4 != 0)
        return Refusal{QStringLiteral("INVALID_ATTACHMENT_DATA"), 400,
                       QStringLiteral("\"data\" is not valid Base64")};
    return checked(name.toString(), std::move(decoded.decoded));
}

AttachmentFile::Checked AttachmentFile::fromEntry(const QJsonValue &entry) {
    const QString sample = entry[QLatin1String("sample")].toString();
    // A "sample" that is present but empty or not a string is refused; only an absent one leads on
    // to fromBase64.
    if (!entry.isObject() || (sample.isEmpty() && !entry[QLatin1String("sample")].isUndefined()))
        return invalid(
            QStringLiteral("an attachment must be {\"name\", \"data\"} or {\"sample\", \"name\"?}"));
    if (sample.isEmpty())
        return fromBase64(entry[QLatin1String("name")], entry[QLatin1String("data")]);
    const QJsonValue name = entry[QLatin1String("name")];
    if (!name.isUndefined() && name.toString().trimmed().isEmpty())
        return invalid(QStringLiteral("\"name\" must be a non-empty file name"));
    // A caller's name must still suit the sample: "a.pdf" on PNG bytes ends in 415.
    if (sample == QLatin1String("png"))
        return checked(name.isUndefined() ? QStringLiteral("screenshot.png") : name.toString(),
                       PngImage::solid(160, 96, 0x2f6fdf));
    if (sample == QLatin1String("pdf"))
        return checked(
            name.isUndefined() ? QStringLiteral("document.pdf") : name.toString(),
            PdfDocument::page({QStringLiteral("Quolm Support"),
                               name.isUndefined() ? QStringLiteral("document.pdf") : name.toString()}));
    return invalid(QStringLiteral("\"sample\" must be \"png\" or \"pdf\""));
}

} // namespace quolm::devserver
