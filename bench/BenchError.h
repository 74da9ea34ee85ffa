#pragma once

#include <QString>

#include <stdexcept>

namespace quolm::bench {

// A benchmark that cannot go on: the message says what went wrong and ends
// the run.
class BenchError : public std::runtime_error {
public:
    explicit BenchError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
};

} // namespace quolm::bench
