#pragma once

#include <QString>

#include <optional>

namespace quolm::ui {

// Whether the customer may write in one of an order's chat channels, until
// when, and why not.
struct ChatPolicy {
    bool writable = false;
    std::optional<QString> writableUntil;
    std::optional<QString> readOnlyReason;

    bool operator==(const ChatPolicy &) const = default;
};

} // namespace quolm::ui
