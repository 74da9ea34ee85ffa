/*
 * Reads single members out of JSON objects and falls back to a neutral value instead of failing.
 * Plain readers lean on Qt's defaults, so a missing or mistyped member gives an empty string,
 * false or 0. Optional readers check the JSON type first, which lets a caller tell a real 0 or
 * empty string from absence.
 */
#include "ui/orders/OrderJson.h"

#include <cmath>

namespace quolm::ui {

std::optional<QString> OrderJson::idText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Whole numbers a double holds exactly are printed as integers.
    constexpr double exactLimit = 9007199254740992.0;
    // The bound is checked before the cast, so the value always fits a qint64: 10400.0 becomes
    // "10400", while 0.5 fails the trunc test and falls through.
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= exactLimit)
        return QString::number(static_cast<qint64>(number));
    // Seventeen significant digits keep two different doubles from ending up as the same text.
    return QString::number(number, 'g', 17);
}

std::optional<QString> OrderJson::usableId(const QJsonObject &object) {
    std::optional<QString> id = idText(object.value(QLatin1String("id")));
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

QString OrderJson::string(const QJsonObject &object, QLatin1StringView key) {
    return object.value(key).toString();
}

std::optional<QString> OrderJson::optionalString(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool OrderJson::boolean(const QJsonObject &object, QLatin1StringView key) {
    return object.value(key).toBool();
}

double OrderJson::number(const QJsonObject &object, QLatin1StringView key) {
    return object.value(key).toDouble();
}

std::optional<double> OrderJson::optionalNumber(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace quolm::ui
