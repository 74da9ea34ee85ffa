#include "ui/i18n/LocaleFormat.h"

#include "common/Clock.h"
#include "ui/i18n/LanguageList.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace quolm::ui {

namespace {

struct DatePatterns {
    QString date;
    QString monthDay;
};

// Qt has no date skeletons, so the "year, short month, day" shape of each
// language is spelled out; month names still come from the locale.
DatePatterns datePatterns(const QString &language) {
    if (language == QLatin1String("zh-CN") || language == QLatin1String("zh-TW") ||
        language == QLatin1String("ja"))
        return {QStringLiteral("yyyy年M月d日"), QStringLiteral("M月d日")};
    if (language == QLatin1String("ko"))
        return {QStringLiteral("yyyy년 M월 d일"), QStringLiteral("M월 d일")};
    if (language == QLatin1String("ru"))
        return {QStringLiteral("d MMM yyyy 'г'."), QStringLiteral("d MMM")};
    if (language == QLatin1String("es") || language == QLatin1String("ms"))
        return {QStringLiteral("d MMM yyyy"), QStringLiteral("d MMM")};
    return {QStringLiteral("MMM d, yyyy"), QStringLiteral("MMM d")};
}

// ISO 4217 currencies without minor units; every other code shows two.
bool hasNoMinorUnit(const QString &code) {
    static const QSet<QString> codes{QStringLiteral("BIF"), QStringLiteral("CLP"), QStringLiteral("DJF"),
                                     QStringLiteral("GNF"), QStringLiteral("ISK"), QStringLiteral("JPY"),
                                     QStringLiteral("KMF"), QStringLiteral("KRW"), QStringLiteral("PYG"),
                                     QStringLiteral("RWF"), QStringLiteral("UGX"), QStringLiteral("UYI"),
                                     QStringLiteral("VND"), QStringLiteral("VUV"), QStringLiteral("XAF"),
                                     QStringLiteral("XOF"), QStringLiteral("XPF")};
    return codes.contains(code);
}

bool isCurrencyCode(const QString &code) {
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Za-z]{3}$"));
    return threeLetters.match(code).hasMatch();
}

int fractionDigits(double rounded, bool noMinorUnit) {
    if (!noMinorUnit)
        return 2;
    const double cents = std::round(std::abs(rounded) * 100);
    if (std::fmod(cents, 100) == 0)
        return 0;
    return std::fmod(cents, 10) == 0 ? 1 : 2;
}

} // namespace

LocaleFormat::LocaleFormat(const QString &languageCode)
    : m_language(LanguageList::resolve(languageCode))
    , m_locale(LanguageList::locale(m_language)) {}

QString LocaleFormat::date(const QDateTime &moment) const {
    if (!moment.isValid())
        return {};
    return m_locale.toString(moment.toLocalTime().date(), datePatterns(m_language).date);
}

QString LocaleFormat::time(const QDateTime &moment) const {
    if (!moment.isValid())
        return {};
    static const QRegularExpression singleHour(QStringLiteral("(?<![hH])([hH])(?![hH])"));
    QString pattern = m_locale.timeFormat(QLocale::ShortFormat);
    pattern.replace(singleHour, QStringLiteral("\\1\\1"));
    return m_locale.toString(moment.toLocalTime().time(), pattern);
}

QString LocaleFormat::dateTime(const QDateTime &moment) const {
    if (!moment.isValid())
        return {};
    return date(moment) + QStringLiteral(" · ") + time(moment);
}

QString LocaleFormat::recentTime(const QDateTime &moment, const Clock &clock) const {
    if (!moment.isValid())
        return {};
    const QDate today = QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toLocalTime().date();
    const QDateTime local = moment.toLocalTime();
    if (local.date() == today)
        return time(local);
    return m_locale.toString(local.date(), datePatterns(m_language).monthDay);
}

QString LocaleFormat::money(double amount, const QString &currencyCode) const {
    if (!isCurrencyCode(currencyCode))
        return currencyCode + QLatin1Char(' ') + QString::number(amount, 'f', 2);
    const QString code = currencyCode.toUpper();
    const double rounded = std::round(amount * 100) / 100;
    // The locale places its currency sign; a marker stands in for it so the
    // code can take its place with a non-breaking space towards the number.
    // Negative amounts carry a plain minus sign, never accounting brackets.
    const QChar marker(0xE000);
    QString text = m_locale.toCurrencyString(std::abs(rounded), QString(marker),
                                             fractionDigits(rounded, hasNoMinorUnit(code)));
    const QString sign = rounded < 0 ? m_locale.negativeSign() : QString();
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return sign + text;
    QString replacement = code;
    const QChar nbsp(0x00A0);
    if (at + 1 < text.size() && !text.at(at + 1).isSpace())
        replacement += nbsp;
    if (at > 0 && text.at(at - 1).isDigit())
        replacement.prepend(nbsp);
    return sign + text.replace(at, 1, replacement);
}

} // namespace quolm::ui
