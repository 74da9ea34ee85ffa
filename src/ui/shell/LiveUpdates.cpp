#include "ui/shell/LiveUpdates.h"

#include "common/Failure.h"
#include "ui/net/CoreApi.h"

#include <QPointer>

namespace quolm::ui {

LiveUpdates::LiveUpdates(CoreApi &api, TokenProvider tokens, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_tokens(std::move(tokens)) {}

LiveUpdates::~LiveUpdates() {
    stop();
}

void LiveUpdates::start() {
    stop();
    const quint64 generation = m_api.sessionGeneration();
    m_channel = std::make_unique<RealtimeChannel>(m_api.http(), m_api.apiBase());
    if (m_retryWait)
        m_channel->setRetryWait(m_retryWait);
    RealtimeChannel::Options options;
    options.getToken = [this, generation] { return tokenFor(generation); };
    options.onStatus = [this, generation](const QString &status) {
        if (generation == m_api.sessionGeneration())
            Q_EMIT statusChanged(status);
    };
    options.onEvent = [this, generation](const QJsonObject &event) {
        if (generation == m_api.sessionGeneration())
            Q_EMIT eventReceived(event);
    };
    m_channel->start(std::move(options));
}

void LiveUpdates::stop() {
    if (!m_channel)
        return;
    // The channel's last word ("disconnected") still arrives through the
    // generation check above. Work of the channel still under way notices
    // that the channel is gone when it resumes.
    std::unique_ptr<RealtimeChannel> channel = std::move(m_channel);
    channel->stop();
}

QCoro::Task<QString> LiveUpdates::tokenFor(quint64 generation) {
    if (generation != m_api.sessionGeneration())
        throw Failure(QStringLiteral("AUTH_CONTEXT_CHANGED"));
    const QPointer<LiveUpdates> self(this);
    auto request = m_tokens();
    QString token = co_await std::move(request);
    if (!self || generation != m_api.sessionGeneration())
        throw Failure(QStringLiteral("AUTH_CONTEXT_CHANGED"));
    co_return token;
}

} // namespace quolm::ui
