#include "ui/net/WebPageUrl.h"

namespace quolm::ui {

bool WebPageUrl::isWebPage(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace quolm::ui
