/*
 * Answers each request through the handler stored for its path and searches the server's request
 * log by that same path, so a query string affects neither.
 */
#include "support/RoutedApiServer.h"

#include <algorithm>

namespace quolm::test {

RoutedApiServer::RoutedApiServer() {
    m_server.setHandler([this](const Request &request) {
        // Looked up per request, so routes can change while the server is listening.
        const auto route = m_routes.constFind(request.path());
        return route == m_routes.constEnd() ? Answer{404, {}, "{}"} : (*route)(request);
    });
}

void RoutedApiServer::route(const QString &path, Handler handler) {
    m_routes.insert(path, std::move(handler));
}

int RoutedApiServer::requestsTo(const QString &path) const {
    const auto &all = requests();
    return int(std::count_if(all.cbegin(), all.cend(),
                             [&path](const Request &request) { return request.path() == path; }));
}

RoutedApiServer::Request RoutedApiServer::lastRequestTo(const QString &path) const {
    const auto &all = requests();
    // Searching backwards makes the first match the latest request.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->path() == path)
            return *it;
    }
    return {};
}

} // namespace quolm::test
