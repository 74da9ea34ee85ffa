#include "ui/net/HttpResponse.h"

#include <QJsonDocument>

namespace quolm::ui {

QJsonObject HttpResponse::readJsonObject(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

Failure HttpResponse::refusal(const QString &fallback) const {
    const QJsonValue error = json().value(QLatin1StringView("error"));
    const QString code = error.isString() ? error.toString() : QString();
    return Failure(code.isEmpty() ? fallback : code, status);
}

} // namespace quolm::ui
