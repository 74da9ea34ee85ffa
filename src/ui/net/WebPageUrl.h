#pragma once

#include <QUrl>

namespace quolm::ui {

// Outside the Host a page address that came from a server goes to the
// desktop's handler only when it is a web page: never a file, a script or
// another application's scheme.
class WebPageUrl final {
public:
    static bool isWebPage(const QUrl &url);
};

} // namespace quolm::ui
