#pragma once

#include "RouteGroup.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace quolm::devserver {

// The /dev/ controls and the approval pages act for whoever sits at this
// machine, so they answer only requests that name this server itself: one
// Host header, 127.0.0.1:<port> or localhost:<port> (the port left out only
// when it is 80), and no Origin header other than this server's. A page from
// elsewhere open in the developer's browser can still reach the loopback
// port, by a form post or by a name of its own rebound to 127.0.0.1, but the
// browser then sends that page's origin or that name. Refused requests get
// 403 and never reach the handler.
class LoopbackHostGuard final {
public:
    // origin answers the server's own base URL, http://127.0.0.1:<port>.
    explicit LoopbackHostGuard(std::function<QUrl()> origin);

    // The error code of a refused request, or an empty string.
    QString refusal(const QHttpServerRequest &request) const;
    // The answer to a request refused with code.
    QHttpServerResponse refused(const QString &code) const;
    // The handler behind the check.
    RouteGroup::Handler only(RouteGroup::Handler handler) const;

private:
    bool isOwnHost(const QByteArray &host, int port) const;

    std::function<QUrl()> m_origin;
};

} // namespace quolm::devserver
