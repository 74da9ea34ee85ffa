#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::ui {

// What the completion review reads of an order: the evidence ids of every
// completion submission in order, and the reason of the customer's earlier
// dispute, if there is one.
struct CompletionRecord {
    QStringList evidenceIds;
    std::optional<QString> disputeReason;

    // None when the body is not a JSON object. Evidence ids that are neither
    // text nor a number are skipped; so is a completion that is not an object.
    static std::optional<CompletionRecord> fromJson(const QByteArray &body);
};

} // namespace quolm::ui
