#include "ui/session/DeviceCodeRegistry.h"

#include <algorithm>

namespace quolm::ui {

void DeviceCodeRegistry::record(const QString &deviceCode, quint64 epoch) {
    if (m_epochs.contains(deviceCode))
        m_order.erase(std::find(m_order.begin(), m_order.end(), deviceCode));
    m_epochs.insert(deviceCode, epoch);
    m_order.push_back(deviceCode);
    while (int(m_order.size()) > maxCodes) {
        m_epochs.remove(m_order.front());
        m_order.pop_front();
    }
}

bool DeviceCodeRegistry::supersededAt(const QString &deviceCode, quint64 epoch) const {
    const auto issued = m_epochs.constFind(deviceCode);
    return issued != m_epochs.constEnd() && *issued != epoch;
}

} // namespace quolm::ui
