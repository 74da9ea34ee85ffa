#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quolm {

// The one rule for "a page of the website", shared by the Host's command that
// opens store pages and the UI layer's price list: an absolute URL with the
// configured website origin's scheme, exactly its host (a sub-domain is
// another site), no user name, no password and the origin's port, where an
// explicit default port counts as none. Release builds configure an https
// origin; the development profile's website is the loopback stand-in on
// http, and the same rule then holds for that origin.
class WebsiteUrl final {
public:
    enum class Verdict {
        OnWebsite,
        // No absolute URL at all: empty, relative, or unparsable text.
        NotAUrl,
        // A URL, but not on the website's origin.
        OffWebsite,
    };

    struct Reading {
        Verdict verdict = Verdict::NotAUrl;
        // For a URL on the website: the URL in its normal form (no empty user
        // information, no default port, "/" for an empty path).
        QUrl url;
    };

    explicit WebsiteUrl(QUrl origin);

    Reading read(const QString &text) const;
    bool accepts(const QString &text) const { return read(text).verdict == Verdict::OnWebsite; }
    // The text a browser is handed: the normal form, fully encoded, so that it
    // parses to exactly the URL that was checked. None for a refused text.
    std::optional<QString> normalised(const QString &text) const;

    // Fully encoded: non-ASCII as UTF-8 escapes, and the characters no URL
    // may carry literally escaped as well.
    static QString text(const QUrl &url);
    // 443 for https, 80 for http, -1 for any other scheme.
    static int defaultPort(const QString &scheme);
    // The port a URL really talks to, so that an explicit default port and no
    // port compare equal.
    static int effectivePort(const QUrl &url);

private:
    QUrl m_origin;
};

} // namespace quolm
