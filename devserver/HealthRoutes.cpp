/*
 * Answers GET /health with JSON built from the demo data's voice settings.
 */
#include "HealthRoutes.h"

#include "DemoData.h"

#include <QHttpServer>

namespace quolm::devserver {

// Only a reference is kept, so the data must outlive these routes, and each request sees its
// current settings.
HealthRoutes::HealthRoutes(const DemoData &data)
    : m_data(data) {}

void HealthRoutes::registerRoutes(QHttpServer &server) {
    server.route(QStringLiteral("/health"), QHttpServerRequest::Method::Get,
                 guarded([this](const QHttpServerRequest &) { return health(); }));
}

QHttpServerResponse HealthRoutes::health() const {
    const VoiceSettings &voice = m_data.voice();
    // "ok" is true whatever the two voice flags say.
    return json({
        {QStringLiteral("ok"), true},
        {QStringLiteral("voiceTransport"),
         QJsonObject{{QStringLiteral("signerConfigured"), voice.signerConfigured}}},
        {QStringLiteral("voiceEndpoint"),
         QJsonObject{{QStringLiteral("coordinatorConfigured"), voice.coordinatorConfigured}}},
    });
}

} // namespace quolm::devserver
