#pragma once

#include <QChar>
#include <QStringView>

namespace quolm::ui {

// White space as the website's own scripts trim it: tab, line feed, line and
// vertical tab, form feed, carriage return, the space separators of Unicode
// (the no-break space among them), the line and paragraph separators and
// the byte order mark. QString::trimmed differs at the edges (it keeps the
// byte order mark and drops U+0085), and the product copy must trim the same
// way as the store's own pages do.
class WebWhiteSpace final {
public:
    static bool is(QChar c);
    static QStringView trimmed(QStringView text);
};

} // namespace quolm::ui
