#pragma once

#include "ui/voice/EndpointOwner.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quolm::ui {

class CurrentLanguage;
class VoiceEndpointClaim;
class VoiceMessageLine;

// What the client does once another endpoint has taken the account's voice
// over: give up the claim, leave the room and tell the user where the voice
// went. It is the claim's takeover handler for the whole run.
class VoiceTakeover final : public QObject {
    Q_OBJECT
public:
    // Leaves the voice room; its failure does not keep the user uninformed.
    using Leave = std::function<QCoro::Task<>()>;

    VoiceTakeover(VoiceEndpointClaim &claim, Leave leave, VoiceMessageLine &line,
                  const CurrentLanguage &language, QObject *parent = nullptr);

    // The heartbeat's answer that found the voice gone.
    QCoro::Task<> handle(EndpointOwner owner);
    QCoro::Task<> operator()(EndpointOwner owner) { return handle(std::move(owner)); }

    // How the message names the endpoint that holds the voice now.
    static QString endpointLabel(const EndpointOwner &owner, const CurrentLanguage &language);

private:
    VoiceEndpointClaim &m_claim;
    Leave m_leave;
    QPointer<VoiceMessageLine> m_line;
    QPointer<const CurrentLanguage> m_language;
};

} // namespace quolm::ui
