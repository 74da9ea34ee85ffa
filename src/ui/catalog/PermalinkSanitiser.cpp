#include "ui/catalog/PermalinkSanitiser.h"

#include "common/Failure.h"
#include "ui/i18n/LanguageList.h"

#include <QStringList>

#include <utility>

namespace quolm::ui {
namespace {

// A query parameter's name. The names looked for are made of unreserved
// characters only, whose escapes QUrl has already decoded in the query it
// gives: "rududi%5Fpreview" reads as "rududi_preview".
QStringView parameterName(QStringView pair) {
    const qsizetype equals = pair.indexOf(u'=');
    return equals < 0 ? pair : pair.first(equals);
}

} // namespace

PermalinkSanitiser::PermalinkSanitiser(QUrl websiteOrigin)
    : m_website(std::move(websiteOrigin)) {}

QString PermalinkSanitiser::sanitise(const QString &permalink, const QString &languageCode) const {
    WebsiteUrl::Reading reading = m_website.read(permalink);
    if (reading.verdict == WebsiteUrl::Verdict::NotAUrl)
        throw Failure(QStringLiteral("INVALID_URL"));
    if (reading.verdict == WebsiteUrl::Verdict::OffWebsite)
        throw Failure(QStringLiteral("INVALID_BRAND_URL"));

    // The other parameters keep their place and their encoding; a `lang`
    // already there keeps its place with the new value, and only once.
    const QString lang =
        QStringLiteral("lang=") +
        QString::fromLatin1(QUrl::toPercentEncoding(LanguageList::websiteLanguage(languageCode)));
    QUrl &url = reading.url;
    QStringList kept;
    bool langSet = false;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QStringView pair : QStringView(query).split(u'&', Qt::SkipEmptyParts)) {
        const QStringView name = parameterName(pair);
        if (name == QLatin1String("rududi_preview") || name == QLatin1String("quolm_ui"))
            continue;
        if (name == QLatin1String("lang")) {
            if (!std::exchange(langSet, true))
                kept.append(lang);
            continue;
        }
        kept.append(pair.toString());
    }
    if (!langSet)
        kept.append(lang);
    url.setQuery(kept.join(u'&'), QUrl::TolerantMode);
    return WebsiteUrl::text(url);
}

} // namespace quolm::ui
