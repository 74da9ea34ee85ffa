#pragma once

#include <QHttpServerResponse>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

class DemoData;
class VoiceService;

// The /dev/ levers of the simulated voice rooms, served through
// DevControlRoutes' table: what the rooms and the endpoint claims look like,
// a listed room opened to the customer or closed, a participant who
// comes, goes, mutes or speaks, the network of a room (and
// a connection lost for a while), a kit user kicked out, and the account's
// voice taken over by another endpoint.
class DevVoiceControls final {
public:
    DevVoiceControls(DemoData &data, VoiceService &voice);

    // GET /dev/voice/state
    QHttpServerResponse state(const QHttpServerRequest &request);
    // POST /dev/voice/participant
    QHttpServerResponse participant(const QHttpServerRequest &request);
    // POST /dev/voice/network
    QHttpServerResponse network(const QHttpServerRequest &request);
    // POST /dev/voice/kick
    QHttpServerResponse kick(const QHttpServerRequest &request);
    // POST /dev/voice/drop
    QHttpServerResponse drop(const QHttpServerRequest &request);
    // POST /dev/voice/rooms/{id}
    QHttpServerResponse room(const QHttpServerRequest &request);
    // POST /dev/voice/takeover
    QHttpServerResponse takeover(const QHttpServerRequest &request);

private:
    DemoData &m_data;
    VoiceService &m_voice;
};

} // namespace quolm::devserver
