#pragma once

#include "LiveSocket.h"

#include <QString>

#include <memory>
#include <vector>

namespace quolm::test {

class DevServerHarness;

// The live channel sockets a test opens against the harness's server. They
// stay open until clear(), which a test calls before the server goes away.
class LiveSockets final {
public:
    explicit LiveSockets(DevServerHarness &harness);

    // A socket that has finished connecting or has been refused; a null
    // ticket opens one without any.
    LiveSocket *connectWith(const QString &ticket);
    // A socket of the token's account that opened with "realtime.ready" and
    // nothing else; null (with a warning) otherwise.
    LiveSocket *connectAs(const QString &token);
    // live once a marker event, published after everything published so
    // far, has arrived: whatever was published before it has arrived too.
    LiveSocket *settled(LiveSocket *live);
    void clear() { m_sockets.clear(); }

private:
    DevServerHarness &m_harness;
    std::vector<std::unique_ptr<LiveSocket>> m_sockets;
};

} // namespace quolm::test
