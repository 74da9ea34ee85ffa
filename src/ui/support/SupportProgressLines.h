#pragma once

#include "ui/support/SupportProgressItem.h"

#include <QString>

namespace quolm::ui {

// The lines the progress panel shows, in one interface language.
class SupportProgressLines final {
public:
    // "#", the first 8 characters of the id, " · ", the status text, then
    // " · " and the update time as a local date and time (the server's text
    // when it is no ISO-8601 time; nothing when there is none).
    static QString item(const QString &languageCode, const SupportProgressItem &item);
    // "Refund" or "Financial request", " · ", the amount, " · ", the status text.
    static QString financial(const QString &languageCode, const SupportProgressItem::Financial &entry);
    // The minor units in the currency's own fraction digits (none for JPY,
    // three for KWD); a code the formatter refuses gives the code and the
    // amount with two decimals.
    static QString amount(const QString &languageCode, qint64 amountMinor, const QString &currency);
};

} // namespace quolm::ui
