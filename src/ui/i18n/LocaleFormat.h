#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quolm {
class Clock;
}

namespace quolm::ui {

// Dates, times and money in the conventions of one interface language.
// Times are shown in the device's time zone.
class LocaleFormat final {
public:
    explicit LocaleFormat(const QString &languageCode);

    // Year, short month name and day ("Dec 14, 2026"); empty for an invalid moment.
    QString date(const QDateTime &moment) const;
    // Two-digit hour and minute, with the language's 12- or 24-hour habit.
    QString time(const QDateTime &moment) const;
    // date, " · ", time
    QString dateTime(const QDateTime &moment) const;
    // The time alone for a moment of today, else the short month and day.
    QString recentTime(const QDateTime &moment, const Clock &clock) const;
    // The amount with its ISO currency code, rounded to and shown with the
    // currency's own minor digits (JPY none, USD two, KWD three). A code the
    // formatter cannot take (not three letters) gives the code, a space and
    // the amount with exactly two decimals.
    QString money(double amount, const QString &currencyCode) const;
    // ISO 4217's number of minor digits of a currency, in any letter case:
    // 0, 3, or 2 for every code outside those two short lists.
    static int minorDigits(const QString &currencyCode);

    const QLocale &locale() const { return m_locale; }

private:
    QString m_language;
    QLocale m_locale;
};

} // namespace quolm::ui
