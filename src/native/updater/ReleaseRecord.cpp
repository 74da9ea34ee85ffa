/*
 * Turns the JSON body of an update answer into a record, or throws. Version, notes and date come
 * from the top level; URL and signature come from there too, or from the platform's entry when the
 * body has "platforms". The signature is only required to be non-empty text here. The result is
 * built in a local object, so a throw midway hands out nothing half read.
 */
#include "native/updater/ReleaseRecord.h"

#include "common/Failure.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quolm::updater {

namespace {

[[noreturn]] void refuse() {
    throw Failure(QStringLiteral("UPDATE_RECORD_INVALID"));
}

QString requiredText(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    if (!value.isString() || value.toString().isEmpty())
        refuse();
    return value.toString();
}

QString optionalText(const QJsonObject &object, const QString &name) {
    const QJsonValue value = object.value(name);
    // An absent name and an explicit null both read as empty text; another type is refused.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        refuse();
    return value.toString();
}

} // namespace

ReleaseRecord ReleaseRecord::parse(const QByteArray &body, const QString &target, const QString &arch) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse();
    const QJsonObject record = document.object();

    ReleaseRecord result;
    try {
        // The version parser throws its own code; the catch replaces it, so callers see one code
        // for a malformed body.
        result.m_version = SemanticVersion::parse(requiredText(record, QStringLiteral("version")));
    } catch (const Failure &) {
        refuse();
    }
    result.m_notes = optionalText(record, QStringLiteral("notes"));
    result.m_pubDate = optionalText(record, QStringLiteral("pub_date"));

    QJsonObject download = record;
    if (record.contains(QStringLiteral("platforms"))) {
        const QJsonValue platforms = record.value(QStringLiteral("platforms"));
        if (!platforms.isObject())
            refuse();
        // For "linux" and "x86_64" the key is "linux-x86_64". An absent key gives an undefined
        // value, which fails the object test below.
        const QJsonValue entry = platforms.toObject().value(target + u'-' + arch);
        if (!entry.isObject())
            throw Failure(QStringLiteral("UPDATE_PLATFORM_MISSING"));
        download = entry.toObject();
    }

    result.m_url = QUrl(requiredText(download, QStringLiteral("url")), QUrl::StrictMode);
    if (!result.m_url.isValid() || result.m_url.isRelative() || result.m_url.host().isEmpty())
        refuse();
    result.m_signature = requiredText(download, QStringLiteral("signature"));
    return result;
}

} // namespace quolm::updater
