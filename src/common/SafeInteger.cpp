#include "common/SafeInteger.h"

#include <cmath>

namespace quolm {

std::optional<qint64> SafeInteger::from(const QJsonValue &value, qint64 min) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number))
        return std::nullopt;
    // A number past 2^53 may be held exactly as a 64-bit integer, whose
    // double rounds back into range: the integer is what is compared.
    const qint64 whole = value.toInteger(min - 1);
    if (whole < min || whole > max)
        return std::nullopt;
    return whole;
}

std::optional<int> SafeInteger::between(const QJsonValue &value, int min, int highest) {
    const std::optional<qint64> whole = from(value, min);
    if (!whole || *whole > highest)
        return std::nullopt;
    return int(*whole);
}

} // namespace quolm
