/*
 * Reads a page count digit by digit and falls back to 1 on unusable input: "+12" gives 12, "12a"
 * gives 1, "0" stays 0.
 */
#include "native/brand_http/TotalPagesHeader.h"

#include <limits>

namespace quolm::brand {

quint32 TotalPagesHeader::parse(const std::optional<QByteArray> &value) {
    if (!value)
        return 1;
    QByteArrayView digits(*value);
    if (digits.startsWith('+'))
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return 1;

    quint64 number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 1;
        number = number * 10 + quint64(c - '0');
        // Checked after each digit, so number stays below 2^36 and cannot wrap.
        if (number > std::numeric_limits<quint32>::max())
            return 1;
    }
    return quint32(number);
}

} // namespace quolm::brand
