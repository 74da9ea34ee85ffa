#pragma once

#include "async/AbortSignal.h"
#include "ui/net/HttpHeaders.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <functional>
#include <optional>

namespace quolm::ui {

// The ordinary options of one HTTP request.
struct RequestOptions {
    QByteArray method = "GET";
    HttpHeaders headers;
    // A JSON text; without one nothing is sent as the body.
    std::optional<QByteArray> body;
    // Aborting it ends the request with Failure(reason).
    AbortSignal signal;
    // Ends the whole request with "REQUEST_TIMEOUT" once it has passed;
    // without one the HTTP client's own limit applies.
    std::optional<std::chrono::milliseconds> timeout;
    // Told how much of the body has gone out, as it goes: a large upload can
    // show its progress. Only a request with a body reports anything.
    std::function<void(qint64 sent, qint64 total)> uploadProgress;

    // A POST of a JSON object (the core API names its type).
    static RequestOptions postJson(const QJsonObject &body, AbortSignal signal = {}) {
        RequestOptions options;
        options.method = "POST";
        options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        options.signal = std::move(signal);
        return options;
    }
};

} // namespace quolm::ui
