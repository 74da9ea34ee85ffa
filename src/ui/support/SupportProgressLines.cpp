/*
 * Builds the panel's display lines, with wording from SupportProgressText and dates and money from
 * LocaleFormat. The language comes in with each call and no line is kept, so callers must ask
 * again after a language change.
 */
#include "ui/support/SupportProgressLines.h"

#include "ui/i18n/LocaleFormat.h"
#include "ui/support/SupportProgressText.h"

#include <QDateTime>

#include <cmath>

namespace quolm::ui {
namespace {

const QString separator = QStringLiteral(" · ");

} // namespace

QString SupportProgressLines::item(const QString &languageCode, const SupportProgressItem &item) {
    QString line = QLatin1Char('#') + item.id.left(8) + separator +
                   SupportProgressText::statusText(languageCode, item.status);
    // Trimmed first, so a time of nothing but spaces counts as absent and adds no separator.
    const QString updatedAt = item.updatedAt.trimmed();
    if (updatedAt.isEmpty())
        return line;
    const QDateTime moment = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    return line + separator + (moment.isValid() ? LocaleFormat(languageCode).dateTime(moment) : updatedAt);
}

QString SupportProgressLines::financial(const QString &languageCode,
                                        const SupportProgressItem::Financial &entry) {
    using Entry = SupportProgressText::Entry;
    return SupportProgressText::text(languageCode, entry.refund() ? Entry::Refund : Entry::FinancialRequest) +
           separator + amount(languageCode, entry.amountMinor, entry.currency) + separator +
           SupportProgressText::statusText(languageCode, entry.status);
}

QString SupportProgressLines::amount(const QString &languageCode, qint64 amountMinor,
                                     const QString &currency) {
    // The divisor follows the currency: 1234 in KWD has three digits and becomes 1.234, while 1500
    // in JPY has none and stays 1500.
    const double amount = double(amountMinor) / std::pow(10.0, LocaleFormat::minorDigits(currency));
    return LocaleFormat(languageCode).money(amount, currency).trimmed();
}

} // namespace quolm::ui
