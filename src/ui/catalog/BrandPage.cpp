/*
 * Checks a product link against the website's origin, then hands it to a single opener: the Host's
 * command inside the Host, otherwise a replaceable function. A link that fails the check reaches
 * neither.
 */
#include "ui/catalog/BrandPage.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"

#include <QDesktopServices>
#include <QJsonObject>

namespace quolm::ui {

BrandPage::BrandPage(HostBridge &bridge, QUrl websiteOrigin)
    : m_bridge(bridge)
    , m_website(std::move(websiteOrigin))
    , m_openOnDesktop([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {}

QCoro::Task<> BrandPage::openBrandPage(QString url) const {
    const WebsiteUrl::Reading reading = m_website.read(url);
    if (reading.verdict != WebsiteUrl::Verdict::OnWebsite)
        throw Failure(QStringLiteral("INVALID_BRAND_URL"));
    // Taken from the checked reading and not from the url passed in, so that what opens is what
    // was checked.
    const QString text = WebsiteUrl::text(reading.url);
    if (m_bridge.insideHost()) {
        QJsonObject arguments{{QStringLiteral("url"), text}};
        auto opened = m_bridge.invoke(QStringLiteral("open_brand_url"), std::move(arguments));
        co_await std::move(opened);
        co_return;
    }
    // The browser gets the page on its own, with no link back to this one.
    if (!m_openOnDesktop(QUrl(text, QUrl::StrictMode)))
        throw Failure(QStringLiteral("BROWSER_OPEN_FAILED"));
}

} // namespace quolm::ui
