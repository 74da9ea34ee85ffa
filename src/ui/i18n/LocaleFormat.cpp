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

bool isCurrencyCode(const QString &code) {
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Za-z]{3}$"));
    return threeLetters.match(code).hasMatch();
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

int LocaleFormat::minorDigits(const QString &currencyCode) {
    // ISO 4217's exceptions; every other currency counts in hundredths.
    static const QSet<QString> whole{QStringLiteral("BIF"), QStringLiteral("CLP"), QStringLiteral("DJF"),
                                     QStringLiteral("GNF"), QStringLiteral("ISK"), QStringLiteral("JPY"),
                                     QStringLiteral("KMF"), QStringLiteral("KRW"), QStringLiteral("PYG"),
                                     QStringLiteral("RWF"), QStringLiteral("UGX"), QStringLiteral("UYI"),
                                     QStringLiteral("VND"), QStringLiteral("VUV"), QStringLiteral("XAF"),
                                     QStringLiteral("XOF"), QStringLiteral("XPF")};
    static const QSet<QString> thousandths{
        QStringLiteral("BHD"), QStringLiteral("IQD"), QStringLiteral("JOD"), QStringLiteral("KWD"),
        QStringLiteral("LYD"), QStringLiteral("OMR"), QStringLiteral("TND")};
    const QString code = currencyCode.toUpper();
    if (whole.contains(code))
        return 0;
    return thousandths.contains(code) ? 3 : 2;
}

QString LocaleFormat::money(double amount, const QString &currencyCode) const {
    if (!isCurrencyCode(currencyCode))
        return currencyCode + QLatin1Char(' ') + QString::number(amount, 'f', 2);
    const QString code = currencyCode.toUpper();
    const int digits = minorDigits(code);
    // Rounded on the scaled amount, half away from zero, so an amount written
    // with one digit too many (1.2345) rounds the way it reads (1.235), not
    // the way its nearest binary value would (1.23449…).
    const double scale = std::pow(10.0, digits);
    const double rounded = std::round(amount * scale) / scale;
    // The locale places its currency sign; a marker stands in for it so the
    // code can take its place with a non-breaking space towards the number.
    // Negative amounts carry a plain minus sign, never accounting brackets.
    const QChar marker(0xE000);
    QString text = m_locale.toCurrencyString(std::abs(rounded), QString(marker), digits);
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
