#pragma once

#include "common/WebsiteUrl.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>

namespace quolm::ui {

class HostBridge;

// Opens a product page of the website in the default browser, only when the
// link lies on the website itself. Inside the Host its store-page command
// opens it (and checks it again); alone, the desktop's URL handler does.
class BrandPage final {
public:
    BrandPage(HostBridge &bridge, QUrl websiteOrigin);

    // Outside the Host, who opens the page; by default the desktop.
    void setDesktopOpener(std::function<bool(const QUrl &)> opener) { m_openOnDesktop = std::move(opener); }

    // Fails with "INVALID_BRAND_URL" for a link off the website, the Host's
    // error, or "BROWSER_OPEN_FAILED" when the desktop could not open it.
    QCoro::Task<> openBrandPage(QString url) const;

private:
    HostBridge &m_bridge;
    WebsiteUrl m_website;
    std::function<bool(const QUrl &)> m_openOnDesktop;
};

} // namespace quolm::ui
