#pragma once

#include "ui/orders/ChatPolicy.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// The chat policy a messages answer carried, with the channel it is for.
struct LoadedPolicy {
    QString channel;
    ChatPolicy policy;

    // None for anything but an object with a text `channel`. `writable` is
    // true only when it is the JSON true; a `writableUntil` or
    // `readOnlyReason` that is not a non-empty text is none.
    static std::optional<LoadedPolicy> fromJson(const QJsonValue &value);

    bool operator==(const LoadedPolicy &) const = default;
};

} // namespace quolm::ui
