#pragma once

#include "RouteGroup.h"
#include "VoiceEndpointBook.h"

#include <QJsonObject>
#include <QString>

#include <variant>

namespace quolm::devserver {

class DemoData;
class VoiceService;
struct AuthAccount;

// The core API's voice side for a signed-in customer: the rooms list and a
// room's language choice, the room credentials of an order or a listed room
// (POST .../voice/token), the endpoint claim (POST
// /api/v1/voice/endpoint/{claim|heartbeat|release}), and the room socket
// /voice/room that the credentials open.
class VoiceRoutes final : public RouteGroup {
public:
    static constexpr const char *socketPath = "/voice/room";

    VoiceRoutes(DemoData &data, VoiceService &voice);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse rooms(const QHttpServerRequest &request);
    QHttpServerResponse setLanguage(const QHttpServerRequest &request);
    QHttpServerResponse orderToken(const QHttpServerRequest &request);
    QHttpServerResponse roomToken(const QHttpServerRequest &request);
    QHttpServerResponse endpoint(const QString &action, const QHttpServerRequest &request);

    // The room key of a context the account may enter, or the refusal.
    std::variant<QString, QHttpServerResponse> roomKeyOf(const AuthAccount &account,
                                                         const VoiceEndpointBook::Context &context) const;
    std::variant<QString, QHttpServerResponse> roomKeyOfRoom(const QString &roomId) const;
    QHttpServerResponse credentials(const AuthAccount &account, const QString &roomKey) const;

    DemoData &m_data;
    VoiceService &m_voice;
};

} // namespace quolm::devserver
