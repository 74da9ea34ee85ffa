#include "ui/session/DeviceExchanges.h"

namespace quolm::ui {

std::optional<ExchangeResult> DeviceExchanges::approval(const QString &deviceCode, quint64 epoch) const {
    if (m_approval && m_approval->deviceCode == deviceCode && m_approval->epoch == epoch)
        return m_approval->result;
    return std::nullopt;
}

void DeviceExchanges::keepApproval(const QString &deviceCode, ExchangeResult result, AbortSignal signal,
                                   quint64 epoch) {
    m_approval = Approval{deviceCode, std::move(result), std::move(signal), epoch};
}

bool DeviceExchanges::approvalCancelled(quint64 epoch) const {
    return m_approval && m_approval->signal.aborted() && m_approval->epoch == epoch;
}

std::optional<SharedResult<ExchangeResult>> DeviceExchanges::running(const QString &deviceCode,
                                                                     quint64 epoch) const {
    const auto entry = m_running->constFind(deviceCode);
    if (entry != m_running->constEnd() && entry->epoch == epoch && !entry->result.settled())
        return entry->result;
    return std::nullopt;
}

void DeviceExchanges::track(const QString &deviceCode, quint64 epoch, AbortSignal signal,
                            SharedResult<ExchangeResult> flight) {
    if (flight.settled())
        return;
    m_running->insert(deviceCode, Running{epoch, std::move(signal), flight});
    // The exchange may settle after these exchanges are gone.
    flight.whenSettled([weak = std::weak_ptr<RunningMap>(m_running), deviceCode, flight] {
        const auto running = weak.lock();
        if (!running)
            return;
        const auto entry = running->constFind(deviceCode);
        if (entry != running->constEnd() && entry->result.sameAs(flight))
            running->erase(entry);
    });
}

QList<SharedResult<ExchangeResult>> DeviceExchanges::cancelled() const {
    QList<SharedResult<ExchangeResult>> settling;
    for (const auto &entry : *m_running) {
        if (entry.signal.aborted())
            settling.append(entry.result);
    }
    return settling;
}

} // namespace quolm::ui
