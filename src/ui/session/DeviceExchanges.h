#pragma once

#include "async/AbortSignal.h"
#include "async/SharedResult.h"
#include "ui/session/ExchangeResult.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace quolm::ui {

// The device-token exchanges of this device: the one running per code, which
// the check button and the polling loop share, and the last approval, which
// answers both again instead of a fresh exchange the server would refuse for
// a code it already redeemed.
class DeviceExchanges final {
public:
    // The approval kept for the code under the epoch.
    std::optional<ExchangeResult> approval(const QString &deviceCode, quint64 epoch) const;
    // Keeps the approval with the signal of the work that asked for it.
    void keepApproval(const QString &deviceCode, ExchangeResult result, AbortSignal signal, quint64 epoch);
    void forgetApproval() { m_approval.reset(); }
    // True when the approval kept under the epoch came for work whose signal
    // has been aborted since: the customer cancelled, the website approved.
    bool approvalCancelled(quint64 epoch) const;

    // The exchange still running for the code under the epoch.
    std::optional<SharedResult<ExchangeResult>> running(const QString &deviceCode, quint64 epoch) const;
    // Shares the exchange until it settles.
    void track(const QString &deviceCode, quint64 epoch, AbortSignal signal,
               SharedResult<ExchangeResult> flight);
    // The exchanges started with a signal that has been aborted since.
    QList<SharedResult<ExchangeResult>> cancelled() const;

private:
    struct Running {
        quint64 epoch = 0;
        AbortSignal signal;
        SharedResult<ExchangeResult> result;
    };
    struct Approval {
        QString deviceCode;
        ExchangeResult result;
        AbortSignal signal;
        quint64 epoch = 0;
    };

    using RunningMap = QHash<QString, Running>;
    std::shared_ptr<RunningMap> m_running = std::make_shared<RunningMap>();
    std::optional<Approval> m_approval;
};

} // namespace quolm::ui
