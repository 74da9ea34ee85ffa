#pragma once

#include "ui/orders/ServiceDetails.h"
#include "ui/orders/TeamMember.h"
#include "ui/orders/TimelineEntry.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// One service order as the core API describes it. Read once from JSON and
// tolerantly: a member of the wrong type counts as absent.
struct ClientOrder {
    // Compared and printed as text; see OrderJson::idText.
    QString id;
    // The website store's order number, as text; empty when absent.
    QString wooOrderId;
    QString packageName;
    // None when the record has no status at all (then serviceStatus counts).
    std::optional<QString> status;
    // Shown when the dictionary has no text for the status.
    QString statusLabel;
    std::optional<QString> serviceStatus;
    QString createdAt;
    std::optional<QString> startedAt;
    std::optional<QString> completedAt;
    double progressPercent = 0;
    double total = 0;
    QString currency;
    // 1 to 3 is a valid team size; anything else, absence included, is shown
    // as a notice.
    std::optional<double> requiredWorkers;
    QList<TeamMember> team;
    QList<TimelineEntry> timeline;
    bool voiceAvailable = false;
    bool supportAvailable = false;
    bool teamChatWritable = false;
    std::optional<QString> teamChatWritableUntil;
    std::optional<QString> teamChatReadOnlyReason;
    std::optional<ServiceDetails> serviceDetails;

    // The status code, empty when absent.
    QString statusCode() const { return status.value_or(QString()); }

    // None for anything but an object with a string or number "id".
    static std::optional<ClientOrder> fromJson(const QJsonValue &value);
    // The orders of a list answer, in order; entries without an id are left
    // out.
    static QList<ClientOrder> listFromJson(const QJsonArray &items);

    bool operator==(const ClientOrder &) const = default;
};

} // namespace quolm::ui
