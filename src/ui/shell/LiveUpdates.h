#pragma once

#include "ui/net/RealtimeChannel.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quolm::ui {

class CoreApi;

// The live-update channel as the signed-in shell runs it: a fresh channel on
// every entry into the signed-in state, stopped when the state is left. The
// channel asks the session for its token, but only for the account it was
// started for: once the session generation moves, the token getter fails with
// "AUTH_CONTEXT_CHANGED" and the status and events it still delivers are
// dropped.
class LiveUpdates final : public QObject {
    Q_OBJECT
public:
    using TokenProvider = std::function<QCoro::Task<QString>()>;

    LiveUpdates(CoreApi &api, TokenProvider tokens, QObject *parent = nullptr);
    ~LiveUpdates() override;

    // Tests stand in for the wait between attempts.
    void setRetryWait(RealtimeChannel::RetryWait wait) { m_retryWait = std::move(wait); }

    // Stops a running channel and starts a new one for the current session
    // generation.
    void start();
    void stop();
    bool running() const { return m_channel != nullptr; }

Q_SIGNALS:
    void statusChanged(const QString &status);
    void eventReceived(const QJsonObject &event);

private:
    QCoro::Task<QString> tokenFor(quint64 generation);

    CoreApi &m_api;
    TokenProvider m_tokens;
    RealtimeChannel::RetryWait m_retryWait;
    std::unique_ptr<RealtimeChannel> m_channel;
};

} // namespace quolm::ui
