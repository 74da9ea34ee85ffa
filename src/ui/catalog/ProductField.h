#pragma once

#include <QJsonValue>
#include <QString>

#include <initializer_list>

namespace quolm::ui {

// The loosely typed fields of a product, read as the store's scripts read
// them.
class ProductField final {
public:
    // A string as it is, a number as a script writes it, anything else empty.
    static QString text(const QJsonValue &value);
    // The first value that is there (neither null nor absent); absent when
    // none is.
    static QJsonValue firstPresent(std::initializer_list<QJsonValue> values);
    static bool isPresent(const QJsonValue &value) { return !value.isNull() && !value.isUndefined(); }
    // A script's truthiness: false, 0, NaN, "" and null are false; arrays and
    // objects, even empty ones, are true.
    static bool truthy(const QJsonValue &value);
};

} // namespace quolm::ui
