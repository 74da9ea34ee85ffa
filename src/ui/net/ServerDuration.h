#pragma once

#include <QJsonValue>

#include <optional>

namespace quolm::ui {

// Durations the server names in seconds (a token's lifetime, a device
// authorization's lifetime, a poll interval), brought into a range that
// turns into whole milliseconds and a timer period without overflowing. A
// value outside the range is clamped to its nearer end.
class ServerDuration {
public:
    // An access token promised to live longer is refreshed after a day.
    static constexpr double maxAccessLifetimeSeconds = 24 * 60 * 60;
    // A device authorization is polled for an hour at most.
    static constexpr double maxDeviceFlowSeconds = 60 * 60;
    // The longest pause between two polls of a device authorization.
    static constexpr double maxPollIntervalSeconds = 60;

    // The value clamped to [lowest, highest]; nothing when it is not a
    // finite number.
    static std::optional<double> seconds(const QJsonValue &value, double lowest, double highest);
};

} // namespace quolm::ui
