/*
 * Reads a JSON counter through SafeInteger and narrows it to int, capping before the cast:
 * 3000000000 becomes 2147483647.
 */
#include "ui/chat/ChatCount.h"

#include "common/SafeInteger.h"

#include <limits>

namespace quolm::ui {

int chatCount(const QJsonValue &value) {
    const std::optional<qint64> count = SafeInteger::from(value, 0);
    if (!count)
        return 0;
    return int(std::min<qint64>(*count, std::numeric_limits<int>::max()));
}

} // namespace quolm::ui
