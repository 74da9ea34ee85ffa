#pragma once

#include "common/Failure.h"
#include "support/ScriptedHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <functional>

namespace quolm::test {

// A JSON answer as the Core API sends it: compact body, no extra headers.
inline ScriptedHttpServer::Answer jsonAnswer(int status, const QJsonObject &body) {
    return ScriptedHttpServer::Answer{status, {}, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

// The code of the Failure the call throws, or an empty string when it
// succeeds, so a table row can expect "no failure" with an empty column.
inline QString failureCode(const std::function<void()> &call) {
    try {
        call();
    } catch (const Failure &failure) {
        return failure.code();
    }
    return {};
}

} // namespace quolm::test
