#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// What the customer asked for when buying: the game account, a note and the
// purchased items.
struct ServiceDetails {
    struct Item {
        QString name;
        // "person_hour" marks an hourly companion item whose quantity is
        // booked hours.
        QString billingUnit;
        double quantity = 0;

        bool operator==(const Item &) const = default;
    };

    QString gameId;
    QString customerNote;
    QList<Item> items;

    // None for anything but an object.
    static std::optional<ServiceDetails> fromJson(const QJsonValue &value);
    bool operator==(const ServiceDetails &) const = default;
};

} // namespace quolm::ui
