#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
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
    // The object's `id` as idText reads it, when that is not empty.
    static std::optional<QString> usableId(const QJsonObject &object);

    static QString string(const QJsonObject &object, QLatin1StringView key);
    static std::optional<QString> optionalString(const QJsonObject &object, QLatin1StringView key);
    static bool boolean(const QJsonObject &object, QLatin1StringView key);
    static double number(const QJsonObject &object, QLatin1StringView key);
    static std::optional<double> optionalNumber(const QJsonObject &object, QLatin1StringView key);

    // The items of a list answer that T::fromJson reads, in order; anything
    // but an array gives none.
    template <typename T> static QList<T> list(const QJsonValue &items) {
        QList<T> result;
        if (!items.isArray())
            return result;
        const QJsonArray array = items.toArray();
        result.reserve(array.size());
        for (const QJsonValue &item : array) {
            if (std::optional<T> read = T::fromJson(item))
                result.append(std::move(*read));
        }
        return result;
    }
};

} // namespace quolm::ui
