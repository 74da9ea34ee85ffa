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

} // namespace quolm::ui
