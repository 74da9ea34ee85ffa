#include "HtmlPage.h"

namespace quolm::devserver {

QHttpServerResponse HtmlPage::response(const QString &title, const QString &content,
                                       QHttpServerResponse::StatusCode status) {
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%1 \u2013 Quolm Raruri</title>\n</head>\n<body>\n<h1>%1</h1>\n%2"
                       "</body>\n</html>\n")
            .arg(title.toHtmlEscaped(), content);
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), status);
    // The forms take a password or approve a link: no other site may frame
    // them (to trick a click) or read them back from a cache.
    response.addHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

} // namespace quolm::devserver
