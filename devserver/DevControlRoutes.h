#pragma once

#include "DevChatControls.h"
#include "DevOrderControls.h"
#include "DevSupportControls.h"
#include "DevVoiceControls.h"
#include "LoopbackHostGuard.h"
#include "RouteGroup.h"

#include <QHttpServerRequest>

#include <span>

namespace quolm::devserver {

class DemoData;
class FaultPlan;
class RealtimeHub;
class UpdateRelease;
class VoiceService;

// The /dev/ area: levers for tests and demos that no real service has.
// GET /dev/ lists them, POST /dev/reset puts the demo state back to the
// fixture file, POST /dev/voice flips what /health reports about voice.
// The realtime and order controls make the live channel and the orders do
// what a test or a demo needs next (the team, progress and new-order levers
// are DevOrderControls'); /dev/account sets what the website keeps
// about an account; /dev/voice/... move the simulated voice rooms and the
// endpoint claims (DevVoiceControls'). /dev/updates/mode makes the update
// service offer a broken release, or none. The order chat's levers
// (/dev/messages/..., /dev/orders/chat, /dev/translate) are DevChatControls'.
class DevControlRoutes final : public RouteGroup {
public:
    // Every control answers only requests the guard lets through.
    DevControlRoutes(DemoData &data, RealtimeHub &realtime, UpdateRelease &updates, FaultPlan &faults,
                     VoiceService &voice, LoopbackHostGuard local);

    void registerRoutes(QHttpServer &server) override;

private:
    struct Control {
        QHttpServerRequest::Method method;
        const char *path;
        const char *description;
        QHttpServerResponse (DevControlRoutes::*handle)(const QHttpServerRequest &);
    };
    // Routes and the GET /dev/ listing come from this one table, so the
    // listing cannot drift from what is actually served.
    static std::span<const Control> controls();

    QHttpServerResponse index(const QHttpServerRequest &request);
    QHttpServerResponse reset(const QHttpServerRequest &request);
    QHttpServerResponse setVoice(const QHttpServerRequest &request);
    QHttpServerResponse setStore(const QHttpServerRequest &request);
    QHttpServerResponse setAuth(const QHttpServerRequest &request);
    QHttpServerResponse endTokens(const QHttpServerRequest &request);
    QHttpServerResponse authCalls(const QHttpServerRequest &request);
    QHttpServerResponse setAccount(const QHttpServerRequest &request);
    QHttpServerResponse realtimeStatus(const QHttpServerRequest &request);
    QHttpServerResponse emitEvent(const QHttpServerRequest &request);
    QHttpServerResponse dropSockets(const QHttpServerRequest &request);
    QHttpServerResponse advanceOrder(const QHttpServerRequest &request);
    QHttpServerResponse setOrdersAvailability(const QHttpServerRequest &request);
    QHttpServerResponse setOrderStatus(const QHttpServerRequest &request);
    QHttpServerResponse setMemberPresence(const QHttpServerRequest &request);
    QHttpServerResponse generateOrders(const QHttpServerRequest &request);
    QHttpServerResponse listDecisions(const QHttpServerRequest &request);
    QHttpServerResponse addFault(const QHttpServerRequest &request);
    QHttpServerResponse listFaults(const QHttpServerRequest &request);
    QHttpServerResponse setOrderTeam(const QHttpServerRequest &request) { return m_orders.setTeam(request); }
    QHttpServerResponse setOrderProgress(const QHttpServerRequest &request) {
        return m_orders.setProgress(request);
    }
    QHttpServerResponse createOrder(const QHttpServerRequest &request) { return m_orders.create(request); }
    QHttpServerResponse published(const QJsonObject &order, const QString &eventType) {
        return m_orders.published(order, eventType);
    }
    QHttpServerResponse setUpdateMode(const QHttpServerRequest &request);
    QHttpServerResponse postMessage(const QHttpServerRequest &request) { return m_chat.post(request); }
    QHttpServerResponse seedMessages(const QHttpServerRequest &request) { return m_chat.seed(request); }
    QHttpServerResponse listReads(const QHttpServerRequest &request) { return m_chat.reads(request); }
    QHttpServerResponse setOrderChat(const QHttpServerRequest &request) {
        return m_chat.setOrderChat(request);
    }
    QHttpServerResponse translatorStatus(const QHttpServerRequest &request) {
        return m_chat.translatorStatus(request);
    }
    QHttpServerResponse setTranslator(const QHttpServerRequest &request) {
        return m_chat.setTranslator(request);
    }

    QHttpServerResponse supportReply(const QHttpServerRequest &request) { return m_support.reply(request); }
    QHttpServerResponse setSupportStatus(const QHttpServerRequest &request) {
        return m_support.setStatus(request);
    }
    QHttpServerResponse setSupportProgress(const QHttpServerRequest &request) {
        return m_support.setProgress(request);
    }
    QHttpServerResponse supportStoreThenFail(const QHttpServerRequest &request) {
        return m_support.storeThenFail(request);
    }

    QHttpServerResponse voiceState(const QHttpServerRequest &request) { return m_voiceRooms.state(request); }
    QHttpServerResponse voiceParticipant(const QHttpServerRequest &request) {
        return m_voiceRooms.participant(request);
    }
    QHttpServerResponse voiceNetwork(const QHttpServerRequest &request) {
        return m_voiceRooms.network(request);
    }
    QHttpServerResponse voiceKick(const QHttpServerRequest &request) { return m_voiceRooms.kick(request); }
    QHttpServerResponse voiceDrop(const QHttpServerRequest &request) { return m_voiceRooms.drop(request); }
    QHttpServerResponse voiceRoom(const QHttpServerRequest &request) { return m_voiceRooms.room(request); }
    QHttpServerResponse voiceTakeover(const QHttpServerRequest &request) {
        return m_voiceRooms.takeover(request);
    }

    DemoData &m_data;
    RealtimeHub &m_realtime;
    UpdateRelease &m_updates;
    FaultPlan &m_faults;
    LoopbackHostGuard m_local;
    DevChatControls m_chat;
    DevOrderControls m_orders;
    DevSupportControls m_support;
    VoiceService &m_voice;
    DevVoiceControls m_voiceRooms;
};

} // namespace quolm::devserver
