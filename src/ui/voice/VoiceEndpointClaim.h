#pragma once

#include "async/SerialQueue.h"
#include "ui/voice/ClaimContext.h"
#include "ui/voice/EndpointOwner.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quolm::ui {

class CoreApi;

// The client's hold on the account's one voice endpoint. Right after the
// room is entered the voice flow claims it; while the claim holds, a
// heartbeat confirms it every period; when another endpoint takes the voice
// over, the heartbeat learns it, the claim ends and the takeover handler
// runs. Claims and releases reach the server strictly in call order; a
// generation turns every step begun before a newer claim, release or stop
// into a no-op.
class VoiceEndpointClaim final : public QObject {
    Q_OBJECT
public:
    // Called once a heartbeat finds the voice gone, with that answer; the
    // heartbeat waits for it.
    using TakeoverHandler = std::function<QCoro::Task<>(EndpointOwner owner)>;
    using OwnerListener = std::function<void(const std::optional<EndpointOwner> &owner)>;

    static constexpr std::chrono::milliseconds defaultHeartbeatPeriod{2500};
    static constexpr std::chrono::milliseconds shortestHeartbeatPeriod{1500};
    static constexpr std::chrono::milliseconds longestHeartbeatPeriod{10000};

    // The period is kept between the shortest and the longest one.
    VoiceEndpointClaim(CoreApi &api, TakeoverHandler onTakeover,
                       std::optional<std::chrono::milliseconds> heartbeatPeriod = std::nullopt,
                       QObject *parent = nullptr);
    ~VoiceEndpointClaim() override;

    // The handler usually needs this claim itself, so it may come after
    // construction.
    void setTakeoverHandler(TakeoverHandler onTakeover) { m_onTakeover = std::move(onTakeover); }

    // Answers the owner of a granted claim. Fails with
    // "VOICE_ENDPOINT_CLAIM_REJECTED" when the server does not hand the voice
    // over, "VOICE_ENDPOINT_CLAIM_CANCELLED" when a newer claim, a release or
    // a stop came first (a grant that arrives anyway is given back at once),
    // or with the request's own failure.
    QCoro::Task<EndpointOwner> claim(ClaimContext context);
    // Gives the claim back. Answers the server's owner, or none when nothing
    // was claimed or the call failed; never fails.
    QCoro::Task<std::optional<EndpointOwner>> release();
    // Ends the claim here without telling the server.
    void stop();

    std::optional<EndpointOwner> currentOwner() const { return m_owner; }
    std::optional<ClaimContext> currentContext() const;
    std::chrono::milliseconds heartbeatPeriod() const { return m_heartbeatPeriod; }
    bool heartbeatScheduled() const { return m_heartbeatTimer.isActive(); }

    // Calls the listener at once with the current owner and then on every
    // publish; the answer removes it. A listener that raises is logged and
    // does not keep the others from hearing.
    std::function<void()> subscribeOwner(OwnerListener listener);

    // One heartbeat period has passed: what the timer calls. A tick while a
    // heartbeat is still out, or with nothing claimed, does nothing. Tests
    // call it to step time.
    void tickHeartbeat();

Q_SIGNALS:
    void ownerChanged(const std::optional<EndpointOwner> &owner);

private:
    using Context = std::shared_ptr<const ClaimContext>;

    QCoro::Task<EndpointOwner> runClaim(quint64 generation, Context context);
    QCoro::Task<std::optional<EndpointOwner>> runRelease(Context taken);
    QCoro::Task<> runHeartbeat();
    QCoro::Task<EndpointOwner> call(QString action, Context context);
    void endLocally();
    void publish(const std::optional<EndpointOwner> &owner);

    CoreApi &m_api;
    TakeoverHandler m_onTakeover;
    const std::chrono::milliseconds m_heartbeatPeriod;
    QTimer m_heartbeatTimer;
    // Compared by identity: a claim of an equal context is still another claim.
    Context m_context;
    std::optional<EndpointOwner> m_owner;
    std::map<quint64, OwnerListener> m_listeners;
    quint64 m_lastListener = 0;
    quint64 m_generation = 0;
    bool m_heartbeatRunning = false;
    SerialQueue m_mutations;
};

} // namespace quolm::ui
