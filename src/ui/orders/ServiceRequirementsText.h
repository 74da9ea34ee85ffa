#pragma once

#include <QString>

namespace quolm::ui {

// The service requirements section's own texts: Simplified Chinese for both
// Chinese interfaces, English for every other language.
class ServiceRequirementsText final {
public:
    enum class Entry {
        Heading,
        GameId,
        GameIdMissing,
        CustomerNote,
        CustomerNoteMissing,
        HourlyPricing,
        StaffingReview,
        Count
    };

    static QString text(const QString &language, Entry entry);
    // One purchased item: "Duo Queue 2 booked hours · per player" for an
    // hourly companion item, "Rank Boost × 2" for any other.
    static QString itemLine(const QString &language, const QString &name, const QString &billingUnit,
                            double quantity);
};

} // namespace quolm::ui
