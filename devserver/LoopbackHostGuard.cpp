/*
 * Puts a check of the Host and Origin headers in front of a handler. The wrapper made by only()
 * asks refusal() for a code and either calls the handler or answers through refused(). The port is
 * asked of m_origin for each request instead of being stored.
 */
#include "LoopbackHostGuard.h"

#include <QHttpServerRequest>

namespace quolm::devserver {

namespace {

const QString hostNotAllowed = QStringLiteral("HOST_NOT_ALLOWED");
const QString originNotAllowed = QStringLiteral("ORIGIN_NOT_ALLOWED");

// The names a browser on this machine uses for the server.
const QByteArray ownNames[] = {QByteArrayLiteral("127.0.0.1"), QByteArrayLiteral("localhost")};

} // namespace

LoopbackHostGuard::LoopbackHostGuard(std::function<QUrl()> origin)
    : m_origin(std::move(origin)) {}

// With port 8080, "LOCALHOST:8080" matches but a bare "localhost" does not; with port 80 both
// forms do.
bool LoopbackHostGuard::isOwnHost(const QByteArray &host, int port) const {
    const QByteArray withPort = ':' + QByteArray::number(port);
    for (const QByteArray &name : ownNames) {
        if (host.compare(name + withPort, Qt::CaseInsensitive) == 0)
            return true;
        // Browsers leave out the default port.
        if (port == 80 && host.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString LoopbackHostGuard::refusal(const QHttpServerRequest &request) const {
    const int port = m_origin().port();
    QList<QByteArray> hosts;
    QList<QByteArray> origins;
    for (const auto &[name, value] : request.headers()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0)
            hosts.append(value.trimmed());
        else if (name.compare("Origin", Qt::CaseInsensitive) == 0)
            origins.append(value.trimmed());
    }
    // The Host is judged first, so a request with both headers wrong gets the host code.
    if (hosts.size() != 1 || !isOwnHost(hosts.first(), port))
        return hostNotAllowed;
    for (const QByteArray &origin : origins) {
        const QByteArray scheme = QByteArrayLiteral("http://");
        // An Origin of "null" or one with https fails on the scheme. A request without an Origin
        // skips this loop and passes.
        if (!origin.startsWith(scheme) || !isOwnHost(origin.mid(scheme.size()), port))
            return originNotAllowed;
    }
    return {};
}

QHttpServerResponse LoopbackHostGuard::refused(const QString &code) const {
    const QString own = QStringLiteral("127.0.0.1:%1").arg(m_origin().port());
    return RouteGroup::error(code, RouteGroup::StatusCode::Forbidden,
                             code == hostNotAllowed
                                 ? QStringLiteral("only requests to %1 or localhost:%2 are answered here")
                                       .arg(own)
                                       .arg(m_origin().port())
                                 : QStringLiteral("only pages of http://%1 may send this request").arg(own));
}

RouteGroup::Handler LoopbackHostGuard::only(RouteGroup::Handler handler) const {
    // The wrapper holds its own copy of the guard, so it keeps working after the guard it was made
    // from is gone.
    return [guard = *this, handler = std::move(handler)](const QHttpServerRequest &request) {
        const QString code = guard.refusal(request);
        return code.isEmpty() ? handler(request) : guard.refused(code);
    };
}

} // namespace quolm::devserver
