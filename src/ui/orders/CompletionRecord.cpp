/*
 * Reads an order's JSON body into one flat list of evidence ids, across all completions, plus the
 * dispute reason.
 */
#include "ui/orders/CompletionRecord.h"

#include "ui/orders/OrderJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace quolm::ui {

std::optional<CompletionRecord> CompletionRecord::fromJson(const QByteArray &body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    CompletionRecord record;
    const QJsonArray completions = object.value(QLatin1StringView("completions")).toArray();
    for (const QJsonValue &completion : completions) {
        // A completion that is no object turns into an empty one here and adds no ids. Repeated
        // ids are kept.
        const QJsonArray ids = completion.toObject().value(QLatin1StringView("evidenceIds")).toArray();
        for (const QJsonValue &id : ids) {
            if (const std::optional<QString> text = OrderJson::idText(id); text && !text->isEmpty())
                record.evidenceIds.append(*text);
        }
    }
    const QJsonValue dispute = object.value(QLatin1StringView("customerDispute"));
    // A dispute object without a text reason still sets disputeReason, to an empty string; a null
    // or missing dispute leaves it unset.
    if (dispute.isObject())
        record.disputeReason = dispute.toObject().value(QLatin1StringView("reason")).toString();
    return record;
}

} // namespace quolm::ui
