/*
 * Translates between JSON and VoiceView. Decoding visits the members in a fixed order, and the
 * helpers throw a Mismatch at the first one that does not fit; decodeVoiceView catches it, so a
 * caller gets a complete view or nothing. Encoding spells the same member names out again, so a
 * field added on one side has to be added on the other. Text lengths and the number of captions
 * are not checked here.
 */
#include "native/voice_overlay/VoiceViewJson.h"
#include "common/JsonType.h"

#include <QJsonArray>

namespace quolm::overlay {
namespace {

// Raised inside this file only, to leave a nested record at its first miss.
struct Mismatch {
    QString problem;
};

// The type test is passed as a pointer to one of QJsonValue's own predicates, so one lookup serves
// every type. path is a ready prefix, empty at the top level or ending in a dot: "captions[2]."
// and "speaker" are reported as `captions[2].speaker`.
QJsonValue member(const QJsonObject &record, const QString &path, const QString &name,
                  bool (QJsonValue::*is)() const, const char *expected) {
    const QJsonValue value = record.value(name);
    // Undefined means the key is absent. An explicit null gets past this test and is reported as
    // an invalid type instead.
    if (value.isUndefined())
        throw Mismatch{QStringLiteral("missing field `%1%2`").arg(path, name)};
    if (!(value.*is)())
        throw Mismatch{QStringLiteral("invalid type: %1, expected %2 at `%3%4`")
                           .arg(jsonTypeName(value), QLatin1String(expected), path, name)};
    return value;
}

QString text(const QJsonObject &record, const QString &path, const QString &name) {
    return member(record, path, name, &QJsonValue::isString, "a string").toString();
}

bool flag(const QJsonObject &record, const QString &path, const QString &name) {
    return member(record, path, name, &QJsonValue::isBool, "a boolean").toBool();
}

// path names the array element without a trailing dot, so it can be reported as it stands when the
// element itself is no object; the dot is added for its members.
Caption decodeCaption(const QJsonValue &value, const QString &path) {
    if (!value.isObject())
        throw Mismatch{
            QStringLiteral("invalid type: %1, expected an object at `%2`").arg(jsonTypeName(value), path)};
    const QJsonObject record = value.toObject();
    const QString prefix = path + QLatin1Char('.');
    Caption caption;
    caption.id = text(record, prefix, QStringLiteral("id"));
    caption.speaker = text(record, prefix, QStringLiteral("speaker"));
    caption.original = text(record, prefix, QStringLiteral("original"));
    caption.translation = text(record, prefix, QStringLiteral("translation"));
    // Any JSON number passes, negative and fractional ones included.
    caption.createdAt =
        member(record, prefix, QStringLiteral("createdAt"), &QJsonValue::isDouble, "a number").toDouble();
    caption.finalText = flag(record, prefix, QStringLiteral("finalText"));
    caption.test = flag(record, prefix, QStringLiteral("test"));
    return caption;
}

VoiceView decode(const QJsonValue &value) {
    if (!value.isObject())
        throw Mismatch{QStringLiteral("invalid type: %1, expected an object").arg(jsonTypeName(value))};
    const QJsonObject record = value.toObject();
    const QString top;
    VoiceView voice;
    // Read without member(), which would reject the absent or null room allowed here. An empty
    // string still counts as a room and differs from having none.
    const QJsonValue room = record.value(QStringLiteral("room"));
    if (room.isString())
        voice.room = room.toString();
    else if (!room.isUndefined() && !room.isNull())
        throw Mismatch{
            QStringLiteral("invalid type: %1, expected a string or null at `room`").arg(jsonTypeName(room))};
    voice.status = text(record, top, QStringLiteral("status"));
    voice.muted = flag(record, top, QStringLiteral("muted"));
    voice.ptt = flag(record, top, QStringLiteral("ptt"));
    voice.language = text(record, top, QStringLiteral("language"));
    const QJsonArray captions =
        member(record, top, QStringLiteral("captions"), &QJsonValue::isArray, "an array").toArray();
    // Indexes in messages count from 0. One bad caption discards the whole view, including the
    // captions already decoded.
    for (qsizetype i = 0; i < captions.size(); ++i)
        voice.captions.append(decodeCaption(captions.at(i), QStringLiteral("captions[%1]").arg(i)));
    return voice;
}

} // namespace

// problem is written only on a mismatch; after a success it still holds whatever the caller had in
// it.
std::optional<VoiceView> decodeVoiceView(const QJsonValue &value, QString *problem) {
    try {
        return decode(value);
    } catch (const Mismatch &mismatch) {
        if (problem)
            *problem = mismatch.problem;
        return std::nullopt;
    }
}

QJsonObject voiceViewToJson(const VoiceView &voice) {
    QJsonArray captions;
    for (const Caption &caption : voice.captions) {
        captions.append(QJsonObject{
            {QStringLiteral("id"), caption.id},
            {QStringLiteral("speaker"), caption.speaker},
            {QStringLiteral("original"), caption.original},
            {QStringLiteral("translation"), caption.translation},
            {QStringLiteral("createdAt"), caption.createdAt},
            {QStringLiteral("finalText"), caption.finalText},
            {QStringLiteral("test"), caption.test},
        });
    }
    return {
        {QStringLiteral("room"), voice.room ? QJsonValue(*voice.room) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("status"), voice.status},
        {QStringLiteral("muted"), voice.muted},
        {QStringLiteral("ptt"), voice.ptt},
        {QStringLiteral("language"), voice.language},
        {QStringLiteral("captions"), captions},
    };
}

} // namespace quolm::overlay
