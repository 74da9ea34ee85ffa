#pragma once

#include "common/WebsiteUrl.h"

#include <QString>
#include <QUrl>

namespace quolm::ui {

// A product's link as the price list may open it: on the website only, with
// the store's preview and interface switches ("rududi_preview", "quolm_ui")
// taken out wherever they stand, and `lang` set to the website's name for
// the interface language.
class PermalinkSanitiser final {
public:
    explicit PermalinkSanitiser(QUrl websiteOrigin);

    // The sanitised URL, fully encoded. Raises Failure("INVALID_URL") for a
    // text that is no absolute URL (an empty one included) and
    // Failure("INVALID_BRAND_URL") for a URL off the website.
    QString sanitise(const QString &permalink, const QString &languageCode) const;

private:
    WebsiteUrl m_website;
};

} // namespace quolm::ui
