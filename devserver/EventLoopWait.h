#pragma once

namespace quolm::devserver {

// How a slow answer waits: in a local event loop on the server's own thread,
// so other requests, timers and sockets keep going meanwhile and a test can
// do something else while one answer is held.
class EventLoopWait final {
public:
    // Returns at once for 0 or less.
    static void wait(int ms);
};

} // namespace quolm::devserver
