/*
 * Serves small static HTML pages, built from plain text by one shared template. Registration walks
 * the page table and gives each entry two routes, the page itself and a permanent redirect from
 * the path without its slash. A further route takes an order id in the path and builds its page
 * per request. The handlers run through guarded.
 */
#include "WebsitePageRoutes.h"

#include <QHttpServer>

namespace quolm::devserver {

namespace {

struct WebsitePage {
    // Must end in a slash, since registration cuts the last character to get the redirecting path:
    // "/voice-lobby/" gives "/voice-lobby".
    const char *path;
    const char *title;
    const char *text;
};

constexpr WebsitePage pages[] = {
    {"/voice-lobby/", "Voice lobby",
     "This is the voice lobby of your order: join your team's voice room from here."},
};

} // namespace

QByteArray WebsitePageRoutes::page(const QString &title, const QString &text) {
    // Both values go in through a single arg call, so a "%2" inside the title stays as text
    // instead of being replaced by the second value. They are escaped here, so callers pass plain
    // text, not markup.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1 \u2013 Quolm Raruri</title>\n</head>\n<body>\n<h1>%1</h1>\n<p>%2</p>\n"
                          "</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), text.toHtmlEscaped())
        .toUtf8();
}

void WebsitePageRoutes::registerRoutes(QHttpServer &server) {
    for (const WebsitePage &entry : pages) {
        // Rendered once at registration. The handler captures the bytes by value because this
        // variable ends with the loop pass.
        const QByteArray body = page(QString::fromUtf8(entry.title), QString::fromUtf8(entry.text));
        const auto answer = [body](const QHttpServerRequest &) {
            return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), body);
        };
        const QString path = QString::fromLatin1(entry.path);
        server.route(path, QHttpServerRequest::Method::Get, guarded(answer));
        // WordPress serves its pages with the trailing slash and sends the
        // bare path there.
        const QByteArray target = entry.path;
        server.route(path.chopped(1), QHttpServerRequest::Method::Get,
                     guarded([target](const QHttpServerRequest &) {
                         QHttpServerResponse response(StatusCode::MovedPermanently);
                         response.addHeader(QByteArrayLiteral("Location"), target);
                         return response;
                     }));
    }
    // An order's own lobby, where the voice access answer sends a browser.
    server.route(
        QStringLiteral("/voice-lobby/<arg>"), QHttpServerRequest::Method::Get,
        [this](const QString &, const QHttpServerRequest &request) {
            return guarded([](const QHttpServerRequest &inner) {
                // Read from the request, not from the matched argument, which the outer handler
                // leaves unnamed.
                const QString orderId = pathSegment(inner, 1);
                return QHttpServerResponse(
                    QByteArrayLiteral("text/html; charset=utf-8"),
                    page(QStringLiteral("Voice lobby"),
                         QStringLiteral("Voice lobby of order %1: your team's voice room opens here.")
                             .arg(orderId)));
            })(request);
        });
}

} // namespace quolm::devserver
