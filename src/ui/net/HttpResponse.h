#pragma once

#include "ui/net/HttpHeaders.h"

#include <QByteArray>
#include <QJsonObject>

namespace quolm::ui {

// One HTTP answer, whatever its status.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;

    bool ok() const { return status >= 200 && status < 300; }
    // The body as a JSON object; a body that is not one reads as an empty
    // object, so a failed call's `error` member is simply absent.
    QJsonObject json() const { return readJsonObject(body); }

    static QJsonObject readJsonObject(const QByteArray &text);
};

} // namespace quolm::ui
