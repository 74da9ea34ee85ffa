#pragma once

#include <QJsonValue>
#include <QString>

namespace quolm::ui {

// One step of an order's status history.
struct TimelineEntry {
    QString status;
    // Shown when the dictionary has no text for the status.
    QString statusLabel;
    // ISO-8601 as received.
    QString at;
    // The entry of the order's present status.
    bool current = false;

    static TimelineEntry fromJson(const QJsonValue &value);
    bool operator==(const TimelineEntry &) const = default;
};

} // namespace quolm::ui
