#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// What a clicked notification asks for, read from the data it was posted
// with. Data that names neither an order nor the pre-sales chat asks for
// nothing.
struct NotificationClick {
    enum class Target {
        // The pre-sales chat.
        Presales,
        // An order's conversation in `channel`.
        OrderMessage,
        // The order itself, refreshed.
        OrderUpdate,
        // Brings the window forward and shows nothing new.
        None,
    };

    Target target = Target::None;
    QString serviceOrderId;
    // "team" or "support".
    QString channel;

    // None: the click is ignored altogether (no data, or data that names
    // neither an order nor the pre-sales chat).
    static std::optional<NotificationClick> fromData(const QJsonValue &data);

    bool operator==(const NotificationClick &) const = default;
};

} // namespace quolm::ui
