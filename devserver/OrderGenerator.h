#pragma once

#include <QJsonArray>

namespace quolm::devserver {

// Made-up orders in bulk, for demos and benchmarks that need a long list:
// every status the service knows (and one it does not) in turn, teams of
// one to three with mixed presence, and timelines that lead up to each
// order's status. The same count always makes the same orders.
class OrderGenerator final {
public:
    static constexpr int maxCount = 10000;

    // count orders (0 to maxCount) with numeric ids from firstId on, newest
    // first, each placed an hour before the one above it.
    static QJsonArray generate(int count, qint64 firstId = 50001);
};

} // namespace quolm::devserver
