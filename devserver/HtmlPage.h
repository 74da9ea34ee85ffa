#pragma once

#include <QHttpServerResponse>
#include <QString>

namespace quolm::devserver {

// The website's small pages a browser opens (the desktop sign-in approval,
// the Google consent stand-in): one HTML skeleton, and the headers every
// page with a form needs.
class HtmlPage final {
public:
    // title is escaped here; content is HTML the caller has escaped.
    static QHttpServerResponse response(const QString &title, const QString &content,
                                        QHttpServerResponse::StatusCode status);
};

} // namespace quolm::devserver
