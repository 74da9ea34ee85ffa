#pragma once

#include <QHash>
#include <QString>

#include <deque>

namespace quolm::ui {

// The device codes handed out on this device, each with the identity epoch
// it was issued under, so a code of an attempt a newer one replaced is
// refused without asking the server. Only the newest codes are kept.
class DeviceCodeRegistry final {
public:
    static constexpr int maxCodes = 100;

    // Notes the code (again) as issued under the epoch, as the newest one.
    void record(const QString &deviceCode, quint64 epoch);
    // True when the code was issued under another epoch than this one.
    bool supersededAt(const QString &deviceCode, quint64 epoch) const;

    int count() const { return int(m_order.size()); }
    bool knows(const QString &deviceCode) const { return m_epochs.contains(deviceCode); }

private:
    QHash<QString, quint64> m_epochs;
    // Oldest first.
    std::deque<QString> m_order;
};

} // namespace quolm::ui
