#include "ui/voice/VoiceEndpointClaim.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpResponse.h"
#include "ui/net/RequestOptions.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcVoiceClaim, "quolm.voice.claim")

namespace quolm::ui {
namespace {

const QString claimAction = QStringLiteral("claim");
const QString heartbeatAction = QStringLiteral("heartbeat");
const QString releaseAction = QStringLiteral("release");

Failure cancelled() {
    return Failure(QStringLiteral("VOICE_ENDPOINT_CLAIM_CANCELLED"));
}

// The refusals that mean this endpoint no longer holds the voice: the
// session, the account's right to it or the claim itself is gone.
bool losesTheClaim(int status) {
    return status == 401 || status == 403 || status == 404 || status == 409;
}

// A link that finds its owner gone ends without touching it.
QCoro::Task<EndpointOwner> cancelledClaim() {
    throw cancelled();
    co_return EndpointOwner{};
}

QCoro::Task<std::optional<EndpointOwner>> nothingReleased() {
    co_return std::nullopt;
}

} // namespace

VoiceEndpointClaim::VoiceEndpointClaim(CoreApi &api, TakeoverHandler onTakeover,
                                       std::optional<std::chrono::milliseconds> heartbeatPeriod,
                                       QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_onTakeover(std::move(onTakeover))
    , m_heartbeatPeriod(std::clamp(heartbeatPeriod.value_or(defaultHeartbeatPeriod), shortestHeartbeatPeriod,
                                   longestHeartbeatPeriod)) {
    m_heartbeatTimer.setInterval(m_heartbeatPeriod);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &VoiceEndpointClaim::tickHeartbeat);
}

VoiceEndpointClaim::~VoiceEndpointClaim() = default;

std::optional<ClaimContext> VoiceEndpointClaim::currentContext() const {
    if (!m_context)
        return std::nullopt;
    return *m_context;
}

QCoro::Task<EndpointOwner> VoiceEndpointClaim::claim(ClaimContext context) {
    const quint64 generation = ++m_generation;
    const Context claimed = std::make_shared<const ClaimContext>(std::move(context));
    // Nothing is held while the claim is out: the captions and the heartbeat
    // wait for its answer.
    endLocally();
    const QPointer<VoiceEndpointClaim> self(this);
    auto operation = [self, generation, claimed]() -> QCoro::Task<EndpointOwner> {
        if (!self)
            return cancelledClaim();
        return self->runClaim(generation, claimed);
    };
    auto queued = m_mutations.run(std::move(operation));
    const EndpointOwner owner = co_await std::move(queued);
    co_return owner;
}

QCoro::Task<EndpointOwner> VoiceEndpointClaim::runClaim(quint64 generation, Context context) {
    if (generation != m_generation)
        throw cancelled();
    const QPointer<VoiceEndpointClaim> self(this);
    auto claimed = call(claimAction, context);
    const EndpointOwner owner = co_await std::move(claimed);
    if (!self)
        throw cancelled();
    if (generation != m_generation) {
        // Overtaken while the server answered: whatever it granted goes back
        // before the next link in the chain may claim again.
        try {
            auto released = call(releaseAction, context);
            co_await std::move(released);
        } catch (...) {
            qCInfo(lcVoiceClaim) << "release of an overtaken claim failed:" << currentFailureCode();
        }
        throw cancelled();
    }
    if (!owner.holds())
        throw Failure(QStringLiteral("VOICE_ENDPOINT_CLAIM_REJECTED"));
    m_context = context;
    publish(owner);
    m_heartbeatTimer.start();
    co_return owner;
}

QCoro::Task<std::optional<EndpointOwner>> VoiceEndpointClaim::release() {
    const Context taken = m_context;
    ++m_generation;
    endLocally();
    const QPointer<VoiceEndpointClaim> self(this);
    auto operation = [self, taken]() -> QCoro::Task<std::optional<EndpointOwner>> {
        if (!self || !taken)
            return nothingReleased();
        return self->runRelease(taken);
    };
    auto queued = m_mutations.run(std::move(operation));
    const std::optional<EndpointOwner> owner = co_await std::move(queued);
    co_return owner;
}

QCoro::Task<std::optional<EndpointOwner>> VoiceEndpointClaim::runRelease(Context taken) {
    try {
        auto released = call(releaseAction, taken);
        const EndpointOwner owner = co_await std::move(released);
        co_return owner;
    } catch (...) {
        // The local state is already clear; the server lets a lost claim
        // lapse by itself.
        qCInfo(lcVoiceClaim) << "release failed:" << currentFailureCode();
    }
    co_return std::nullopt;
}

void VoiceEndpointClaim::stop() {
    ++m_generation;
    endLocally();
}

void VoiceEndpointClaim::endLocally() {
    m_context.reset();
    m_heartbeatTimer.stop();
    publish(std::nullopt);
}

void VoiceEndpointClaim::tickHeartbeat() {
    // A slow heartbeat makes the ticks behind it pass by: they are never
    // queued up to go out together.
    if (!m_context || m_heartbeatRunning)
        return;
    runDetached(runHeartbeat(), [](const QString &code) { qCWarning(lcVoiceClaim) << "heartbeat:" << code; });
}

QCoro::Task<> VoiceEndpointClaim::runHeartbeat() {
    const QPointer<VoiceEndpointClaim> self(this);
    const quint64 generation = m_generation;
    const Context context = m_context;
    m_heartbeatRunning = true;
    std::optional<EndpointOwner> answer;
    try {
        auto beat = call(heartbeatAction, context);
        answer = co_await std::move(beat);
    } catch (...) {
        // A network failure or an unexpected status: the claim stays and the
        // next tick asks again.
        qCInfo(lcVoiceClaim) << "heartbeat failed:" << currentFailureCode();
    }
    if (!self)
        co_return;
    // The claim was replaced or ended while this heartbeat was out.
    if (!answer || generation != m_generation || context != m_context) {
        m_heartbeatRunning = false;
        co_return;
    }
    if (!answer->holds()) {
        ++m_generation;
        endLocally();
        const TakeoverHandler onTakeover = m_onTakeover;
        if (onTakeover) {
            try {
                auto handled = onTakeover(*answer);
                co_await std::move(handled);
            } catch (...) {
                qCWarning(lcVoiceClaim) << "takeover handler failed:" << currentFailureCode();
            }
        }
        if (self)
            m_heartbeatRunning = false;
        co_return;
    }
    m_heartbeatRunning = false;
    // The server may have moved the generation, endpoint or room: the
    // captions follow the owner published last.
    publish(*answer);
}

QCoro::Task<EndpointOwner> VoiceEndpointClaim::call(QString action, Context context) {
    CoreApi &api = m_api;
    auto options = RequestOptions::postJson(context->toJson());
    auto sent = api.authorizedRequest(QStringLiteral("/api/v1/voice/endpoint/") + action, std::move(options));
    const HttpResponse response = co_await std::move(sent);
    if (response.ok())
        co_return EndpointOwner::fromJson(response.json());
    if (action == heartbeatAction && losesTheClaim(response.status))
        co_return EndpointOwner::inactiveHeartbeat();
    throw response.refusal(QStringLiteral("VOICE_ENDPOINT_") + action.toUpper() + QStringLiteral("_FAILED"));
}

std::function<void()> VoiceEndpointClaim::subscribeOwner(OwnerListener listener) {
    const quint64 id = ++m_lastListener;
    m_listeners.emplace(id, listener);
    try {
        listener(m_owner);
    } catch (...) {
        qCWarning(lcVoiceClaim) << "owner listener failed:" << currentFailureCode();
    }
    const QPointer<VoiceEndpointClaim> self(this);
    return [self, id] {
        if (self)
            self->m_listeners.erase(id);
    };
}

void VoiceEndpointClaim::publish(const std::optional<EndpointOwner> &owner) {
    m_owner = owner;
    const std::optional<EndpointOwner> published = m_owner;
    // A listener may subscribe or unsubscribe others while it runs: the ones
    // removed meanwhile no longer hear this publish.
    std::vector<quint64> ids;
    ids.reserve(m_listeners.size());
    for (const auto &entry : m_listeners)
        ids.push_back(entry.first);
    const QPointer<VoiceEndpointClaim> self(this);
    for (const quint64 id : ids) {
        if (!self)
            return;
        const auto found = m_listeners.find(id);
        if (found == m_listeners.end())
            continue;
        const OwnerListener listener = found->second;
        try {
            listener(published);
        } catch (...) {
            qCWarning(lcVoiceClaim) << "owner listener failed:" << currentFailureCode();
        }
    }
    if (self)
        Q_EMIT ownerChanged(published);
}

} // namespace quolm::ui
