#include "ui/catalog/CatalogNumber.h"

#include "ui/catalog/WebWhiteSpace.h"

#include <cmath>

namespace quolm::ui {
namespace {

qsizetype digitsFrom(QStringView text, qsizetype at) {
    qsizetype end = at;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    return end - at;
}

} // namespace

std::optional<QJsonValue> CatalogNumber::from(const QJsonValue &value) {
    if (value.isDouble())
        return value;
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    const QStringView number = WebWhiteSpace::trimmed(text);
    if (!isDecimal(number))
        return std::nullopt;
    bool ok = false;
    const double parsed = number.toDouble(&ok);
    // Well-formed text can still fail: "1e999" overflows and gives none, not infinity.
    if (!ok)
        return std::nullopt;
    return QJsonValue(parsed);
}

// Accepts "5.", ".5" and "+1e3"; refuses an empty text, ".", "1e" and "0x10". The final comparison
// refuses anything left over after the number.
bool CatalogNumber::isDecimal(QStringView text) {
    qsizetype at = 0;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    const qsizetype whole = digitsFrom(text, at);
    at += whole;
    qsizetype fraction = 0;
    if (at < text.size() && text[at] == u'.') {
        fraction = digitsFrom(text, at + 1);
        at += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        const qsizetype exponent = digitsFrom(text, at);
        if (exponent == 0)
            return false;
        at += exponent;
    }
    return at == text.size();
}

QString CatalogNumber::text(double number) {
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal to 0 as well, so it loses its sign here.
    if (number == 0)
        return QStringLiteral("0");
    // The shortest digits that read back as the number, and where the point
    // goes; then the script's choice between plain and exponent notation.
    const QString scientific = QString::number(std::fabs(number), 'e', QLocale::FloatingPointShortest);
    const qsizetype e = scientific.indexOf(u'e');
    const QString digits = QString(scientific.first(e)).remove(u'.');
    // Counts the digits before the decimal point: 1500 is "1.5e+03", so digits is "15" and point
    // is 4.
    const int point = scientific.sliced(e + 1).toInt() + 1;
    const int count = int(digits.size());
    QString written = number < 0 ? QStringLiteral("-") : QString();
    // Whole numbers, padded with zeros: "15" with point 4 becomes "1500".
    if (count <= point && point <= 21) {
        written += digits + QString(point - count, u'0');
    } else if (0 < point && point <= 21) {
        // 19.99 has digits "1999" and point 2.
        written += digits.first(point) + u'.' + digits.sliced(point);
    } else if (-6 < point && point <= 0) {
        // 0.05 has digits "5" and point -1, so one zero follows "0.". With 1e-7 point is -6, which
        // goes to the exponent form.
        written += QStringLiteral("0.") + QString(-point, u'0') + digits;
    } else {
        written += digits.first(1);
        if (count > 1)
            written += u'.' + digits.sliced(1);
        // Only the plus needs adding, as QString::number() writes a minus itself: 1e21 has point
        // 22 and becomes "1e+21".
        written +=
            u'e' + QString(point - 1 >= 0 ? QStringLiteral("+") : QString()) + QString::number(point - 1);
    }
    return written;
}

} // namespace quolm::ui
