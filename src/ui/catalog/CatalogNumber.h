#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace quolm::ui {

// Numbers in the product fields, read and written as the store's scripts do.
// The store sends prices as text ("1999") as often as numbers.
class CatalogNumber final {
public:
    // A JSON number as it is; a string holding one decimal number (a sign,
    // digits with an optional fraction, an optional exponent), white space
    // around it allowed, as that number. None for an empty or blank string,
    // which must not read as a price of 0, for any other string, and for
    // booleans, arrays, objects and null.
    static std::optional<QJsonValue> from(const QJsonValue &value);
    // As a script writes the number: "1201", "1.5", "1e+21", "1e-7".
    static QString text(double number);

private:
    static bool isDecimal(QStringView text);
};

} // namespace quolm::ui
