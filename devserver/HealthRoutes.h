#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

class DemoData;

// GET /health: the probe the client runs before offering voice features. It
// reports whether the voice transport can sign sessions and whether the voice
// endpoint has a coordinator, straight from the current demo state.
class HealthRoutes final : public RouteGroup {
public:
    explicit HealthRoutes(const DemoData &data);

    void registerRoutes(QHttpServer &server) override;

private:
    QHttpServerResponse health() const;

    const DemoData &m_data;
};

} // namespace quolm::devserver
