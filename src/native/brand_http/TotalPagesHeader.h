#pragma once

#include <QByteArray>

#include <optional>

namespace quolm::brand {

// The store's "x-wp-totalpages" answer header.
class TotalPagesHeader {
public:
    static QByteArray name() { return QByteArrayLiteral("x-wp-totalpages"); }

    // The page count the header declares. A missing header, or one that is
    // not an unsigned decimal number of at most 32 bits (one leading "+"
    // allowed), counts as one page: the store leaves the header off when
    // everything fits on the first page.
    static quint32 parse(const std::optional<QByteArray> &value);
};

} // namespace quolm::brand
