/*
 * Reads JSON values whose type is not fixed, following script rules for text, presence and truth.
 * The functions are stateless and never fail: an unsuitable value gives an empty or false result.
 */
#include "ui/catalog/ProductField.h"

#include "ui/catalog/CatalogNumber.h"

#include <cmath>

namespace quolm::ui {

QString ProductField::text(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return CatalogNumber::text(value.toDouble());
    return {};
}

QJsonValue ProductField::firstPresent(std::initializer_list<QJsonValue> values) {
    for (const QJsonValue &value : values) {
        if (isPresent(value))
            return value;
    }
    // Spelled out because a default-constructed QJsonValue is null, not undefined.
    return QJsonValue(QJsonValue::Undefined);
}

bool ProductField::truthy(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // NaN compares unequal to 0, so it needs its own test to count as false; -0.0 equals 0 and
        // is already false.
        return number != 0 && !std::isnan(number);
    }
    case QJsonValue::String:
        return !value.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return false;
    }
    return false;
}

} // namespace quolm::ui
