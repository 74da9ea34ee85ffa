#pragma once

#include "common/Failure.h"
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
    // The failure a refused call reports: the body's `error` when it is a
    // non-empty text, else the caller's own code; with the status.
    Failure refusal(const QString &fallback) const;

    static QJsonObject readJsonObject(const QByteArray &text);
};

} // namespace quolm::ui
