#pragma once

#include <QJsonValue>

namespace quolm::ui {

// The message counters the core API sends: a whole number from 0 up, else 0
// (missing, negative, a fraction, a text). Large ones are capped at the
// largest int.
int chatCount(const QJsonValue &value);

} // namespace quolm::ui
