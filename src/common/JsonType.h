#pragma once

#include <QJsonValue>
#include <QString>

namespace quolm {

// How a JSON value's type reads in an error text: "a string", "null", ...
QString jsonTypeName(const QJsonValue &value);

} // namespace quolm
