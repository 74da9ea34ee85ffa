#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

// The website's own pages that the client sends people to in the browser:
// the desktop sign-in approval page and the voice lobby. For now each is a
// titled page saying what it is for.
class WebsitePageRoutes final : public RouteGroup {
public:
    void registerRoutes(QHttpServer &server) override;

    static QByteArray page(const QString &title, const QString &text);
};

} // namespace quolm::devserver
