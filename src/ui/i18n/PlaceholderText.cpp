#include "ui/i18n/PlaceholderText.h"

#include <QLocale>

#include <cmath>

namespace quolm::ui {

namespace {

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QString numberText(double number) {
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Whole numbers up to 1e21 are written in full ("1000000", not "1e+06").
    if (number == std::trunc(number) && std::abs(number) < 1e21)
        return QString::number(number, 'f', 0);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString PlaceholderText::valueText(const QVariant &value) {
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return numberText(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QString PlaceholderText::fill(const QString &text, const QVariantMap &params) {
    qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open < 0)
        return text;
    QString result;
    result.reserve(text.size() + 16);
    qsizetype copied = 0;
    while (open >= 0) {
        qsizetype end = open + 1;
        while (end < text.size() && isNameChar(text.at(end)))
            ++end;
        if (end > open + 1 && end < text.size() && text.at(end) == QLatin1Char('}')) {
            result.append(QStringView(text).mid(copied, open - copied));
            result.append(valueText(params.value(text.mid(open + 1, end - open - 1))));
            copied = end + 1;
            open = text.indexOf(QLatin1Char('{'), copied);
        } else {
            open = text.indexOf(QLatin1Char('{'), open + 1);
        }
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

} // namespace quolm::ui
