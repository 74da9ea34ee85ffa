#pragma once

#include <QJsonValue>
#include <QString>

namespace quolm::ui {

// One person of an order's service team.
struct TeamMember {
    QString displayName;
    // "ready", "accepted" and "completed" count as ready, anything else as
    // preparing.
    QString status;
    // "online"; any other value counts as offline.
    QString presence;

    static TeamMember fromJson(const QJsonValue &value);
    bool operator==(const TeamMember &) const = default;
};

} // namespace quolm::ui
