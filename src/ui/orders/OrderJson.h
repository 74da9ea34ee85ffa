#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// Reading the core API's order records tolerantly: a member of the wrong
// type counts as absent, never as an error.
class OrderJson final {
public:
    // An identifier as text: a string as it is, a whole number in digits
    // ("10400", never "1.04e+04"), any other number as Qt prints it. None for
    // anything else, a missing member included.
    static std::optional<QString> idText(const QJsonValue &value);

    static QString string(const QJsonObject &object, QLatin1StringView key);
    static std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key);
    static bool boolean(const QJsonObject &object, QLatin1StringView key);
    static double number(const QJsonObject &object, QLatin1StringView key);
    static std::optional<double> optionalNumber(const QJsonObject &object, QLatin1StringView key);
};

} // namespace quolm::ui
