#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace quolm::ui {

// One of the customer's support cases with the refunds and other financial
// requests attached to it, as the customer-progress endpoint lists them.
struct SupportProgressItem {
    struct Financial {
        QString id;
        // "refund" or another request type.
        QString type;
        // ISO 4217, as the server wrote it.
        QString currency;
        qint64 amountMinor = 0;
        QString status;

        bool refund() const { return type == QLatin1String("refund"); }
        bool operator==(const Financial &) const = default;
    };

    QString id;
    QString status;
    // ISO-8601.
    QString updatedAt;
    QList<Financial> financial;

    // None for an item that is not an object or has no usable id; financial
    // entries without one are left out. Members of the wrong type read as
    // empty, an amount that is not a whole number as 0.
    static std::optional<SupportProgressItem> fromJson(const QJsonValue &item);
    static QList<SupportProgressItem> listFromJson(const QJsonValue &items);

    bool operator==(const SupportProgressItem &) const = default;
};

} // namespace quolm::ui
