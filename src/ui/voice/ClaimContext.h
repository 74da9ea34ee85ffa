#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace quolm::ui {

// Where the voice was joined from, sent as the body of every endpoint call:
// "order" with the order's id, or "room" with the voice room's id. The id is
// kept as the caller gave it (a number stays a number) because the server
// compares it as sent.
struct ClaimContext {
    QString contextType;
    QJsonValue contextId;

    QJsonObject toJson() const;

    bool operator==(const ClaimContext &other) const = default;
};

} // namespace quolm::ui
