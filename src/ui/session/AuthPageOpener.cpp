#include "ui/session/AuthPageOpener.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/net/WebPageUrl.h"

#include <QDesktopServices>
#include <QJsonObject>

namespace quolm::ui {

QCoro::Task<> AuthPageOpener::open(QUrl url) const {
    if (m_bridge.insideHost()) {
        QJsonObject args;
        args.insert(QStringLiteral("url"), url.toString());
        auto opened = m_bridge.invoke(QStringLiteral("open_auth_url"), args);
        co_await std::move(opened);
        co_return;
    }
    // The address comes from the server.
    if (!WebPageUrl::isWebPage(url))
        throw Failure(QStringLiteral("invalid authorization URL"));
    if (!QDesktopServices::openUrl(url))
        throw Failure(QStringLiteral("BROWSER_OPEN_FAILED"));
}

} // namespace quolm::ui
