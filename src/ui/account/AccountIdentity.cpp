#include "ui/account/AccountIdentity.h"

#include <cmath>

namespace quolm::ui {
namespace {

std::optional<QString> fromNumber(const QJsonValue &value) {
    // An integer past 2^53 is read exactly only as a 64-bit integer, so a
    // whole-numbered value is taken that way before any double comparison.
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    const qint64 whole = value.toInteger(-1);
    if (whole < 1 || whole > AccountIdentity::maxSafeInteger)
        return std::nullopt;
    return QString::number(whole);
}

std::optional<QString> fromText(const QString &text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 whole = digits.toLongLong(&ok);
    if (!ok || whole < 1 || whole > AccountIdentity::maxSafeInteger)
        return std::nullopt;
    return QString::number(whole);
}

} // namespace

std::optional<QString> AccountIdentity::idFrom(const QJsonValue &value) {
    if (value.isDouble())
        return fromNumber(value);
    if (value.isString())
        return fromText(value.toString());
    return std::nullopt;
}

QString AccountIdentity::accountKey(const QString &id) {
    return QStringLiteral("website:") + id;
}

} // namespace quolm::ui
