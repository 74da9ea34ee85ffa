/*
 * Fetches the browser address of an order's voice room and has it opened, in two stages. The first
 * asks the core API and ends early with an error code if the room cannot be joined. The second
 * passes the address to the Host when running inside it, or else to the page opener after a check.
 * Exceptions caught in either stage become codes, so the caller reads the result instead of
 * catching them.
 */
#include "ui/orders/VoiceInBrowser.h"

#include "common/Failure.h"
#include "ui/core/HostBridge.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/net/WebPageUrl.h"

#include <QDesktopServices>
#include <QJsonObject>
#include <QUrl>

namespace quolm::ui {
namespace {

// Anything but a JSON string becomes empty, which lets open() treat missing and mistyped fields
// alike.
QString orEmpty(const QJsonValue &value) {
    return value.isString() ? value.toString() : QString();
}

} // namespace

VoiceInBrowser::VoiceInBrowser(CoreApi &api, HostBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_bridge(bridge)
    , m_openPage([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {}

void VoiceInBrowser::setPageOpener(std::function<bool(const QUrl &)> opener) {
    m_openPage = std::move(opener);
}

// The id is taken by value, so it lives in the coroutine across suspensions. This object, the API
// and the bridge must outlive the task, which uses members again after its first await.
QCoro::Task<std::optional<QString>> VoiceInBrowser::open(QString orderId) {
    QString url;
    try {
        auto request =
            m_api.authorizedRequest(QStringLiteral("/api/v1/orders/") + HttpClient::encodeComponent(orderId) +
                                    QStringLiteral("/voice/access"));
        const HttpResponse response = co_await std::move(request);
        const QJsonObject answer = response.json();
        if (!response.ok()) {
            const QString error = orEmpty(answer.value(QLatin1StringView("error")));
            co_return error.isEmpty() ? QStringLiteral("VOICE_ACCESS_FAILED") : error;
        }
        const QJsonObject voice = answer.value(QLatin1StringView("voice")).toObject();
        url = orEmpty(voice.value(QLatin1StringView("browserFallbackUrl")));
        // Only a JSON true lets the customer join: a missing canJoin, the number 1 or the text
        // "true" all refuse. An empty address refuses as well, even when canJoin is true.
        if (voice.value(QLatin1StringView("canJoin")) != QJsonValue(true) || url.isEmpty()) {
            const QString reason = orEmpty(voice.value(QLatin1StringView("reason")));
            co_return reason.isEmpty() ? QStringLiteral("VOICE_NOT_AVAILABLE") : reason;
        }
    } catch (...) {
        co_return currentFailureCodeOr(QStringLiteral("VOICE_ACCESS_FAILED"));
    }

    if (m_bridge.insideHost()) {
        // A separate try gives a failed opening its own fallback code, apart from a failed request
        // for access.
        try {
            // The Host opens only the website's voice lobby pages.
            auto opened = m_bridge.invoke(QStringLiteral("open_voice_url"), {{QStringLiteral("url"), url}});
            co_await std::move(opened);
        } catch (...) {
            co_return currentFailureCodeOr(QStringLiteral("VOICE_NOT_AVAILABLE"));
        }
        co_return std::nullopt;
    }
    // The address comes from the server: only a web page may reach the
    // desktop, never a file or another handler.
    const QUrl page(url);
    if (!WebPageUrl::isWebPage(page))
        co_return QStringLiteral("VOICE_NOT_AVAILABLE");
    if (!m_openPage(page))
        co_return QStringLiteral("BROWSER_OPEN_FAILED");
    co_return std::nullopt;
}

} // namespace quolm::ui
