#pragma once

#include "RouteGroup.h"

namespace quolm::devserver {

// The website's own pages that the client sends people to in the browser and
// that have no behaviour yet (the voice lobby): each is a titled page saying
// what it is for. The sign-in approval page is DesktopAuthPage.
class WebsitePageRoutes final : public RouteGroup {
public:
    void registerRoutes(QHttpServer &server) override;

    static QByteArray page(const QString &title, const QString &text);
};

} // namespace quolm::devserver
