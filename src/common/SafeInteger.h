#pragma once

#include <QJsonValue>

#include <optional>

namespace quolm {

// Whole numbers as JSON carries them between programs: only those up to
// 2^53 - 1 survive every reader, which keeps numbers as doubles.
class SafeInteger {
public:
    static constexpr qint64 max = (qint64(1) << 53) - 1;

    // A JSON number that is a whole number from `min` to `max`; none for a
    // fraction, a number out of that range or any other kind of value.
    static std::optional<qint64> from(const QJsonValue &value, qint64 min = 0);
    // The same between `min` and `highest` (both included), as an int: the
    // bounded counts and delays of a request.
    static std::optional<int> between(const QJsonValue &value, int min, int highest);
};

} // namespace quolm
