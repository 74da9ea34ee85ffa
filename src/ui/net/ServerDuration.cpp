#include "ui/net/ServerDuration.h"

#include <algorithm>
#include <cmath>

namespace quolm::ui {

std::optional<double> ServerDuration::seconds(const QJsonValue &value, double lowest, double highest) {
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds))
        return std::nullopt;
    return std::clamp(seconds, lowest, highest);
}

} // namespace quolm::ui
