#pragma once

#include <QString>

#include <array>

namespace quolm::ui {

// The client request ids of the pre-sales chat, by which the server
// recognises a repeated creation or send: 128 bits from the operating
// system's random source, as 32 lower-case hexadecimal digits.
class PresalesRequestIds final {
public:
    static QString next();
    // Each number as 8 hexadecimal digits with leading zeros, in order.
    static QString fromNumbers(const std::array<quint32, 4> &numbers);
};

} // namespace quolm::ui
