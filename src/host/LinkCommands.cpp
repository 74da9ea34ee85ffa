#include "host/LinkCommands.h"

#include "common/Failure.h"
#include "common/UnbrokenText.h"
#include "common/WebsiteUrl.h"
#include "host/CommandBus.h"
#include "host/HostConfig.h"
#include "platform/UrlLauncher.h"

#include <QStringList>
#include <QUrl>

namespace quolm::host {
namespace {

// "https://" + host as the configured origin spells it: scheme, host and a
// port only when it is not the scheme's default. A production origin gives
// exactly "https://host"; the loopback development origin keeps its port.
QString originPrefix(const QUrl &origin) {
    QUrl bare;
    bare.setScheme(origin.scheme());
    bare.setHost(origin.host());
    if (WebsiteUrl::effectivePort(origin) != WebsiteUrl::defaultPort(origin.scheme()))
        bare.setPort(origin.port());
    return bare.toString(QUrl::FullyEncoded);
}

bool startsWithAny(const QString &text, const QStringList &prefixes) {
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix, Qt::CaseSensitive))
            return true;
    }
    return false;
}

// The page URL as the browser gets it: the text must begin with one of the
// prefixes and hold no white space or control character; it is then opened
// fully encoded (non-ASCII as UTF-8 escapes, characters no URL may carry
// literally escaped too), and the encoded form must still begin with a
// prefix. Empty when the text is refused.
QString encodedPageUrl(const QString &text, const QStringList &prefixes) {
    if (!startsWithAny(text, prefixes) || !UnbrokenText::holds(text))
        return {};
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid())
        return {};
    const QString encoded = url.toString(QUrl::FullyEncoded);
    return startsWithAny(encoded, prefixes) ? encoded : QString();
}

void openInDefaultBrowser(platform::UrlLauncher *urls, const QString &url) {
    if (!urls)
        throw Failure(QStringLiteral("no default browser can be started"));
    urls->open(url);
}

const QString urlArgument = QStringLiteral("url");

} // namespace

void registerLinkCommands(CommandBus &bus, const HostConfig &config, platform::UrlLauncher *urls) {
    // Plain prefixes, compared case-sensitively; after the prefix only white
    // space and control characters are refused.
    const QString website = originPrefix(config.websiteOrigin);
    const QStringList authPrefixes{
        website + QStringLiteral("/desktop-auth/"),
        originPrefix(config.coreApiOrigin) + QStringLiteral("/api/v1/auth/social/launch?"),
        originPrefix(config.stagingCoreApiOrigin) + QStringLiteral("/api/v1/auth/social/launch?"),
    };
    const QStringList voicePrefixes{website + QStringLiteral("/voice-lobby/")};

    bus.registerCommand({
        QStringLiteral("open_auth_url"),
        {{urlArgument, JsonKind::String}},
        CallerRule::anyWindow(),
        [authPrefixes, urls](CommandCall call) -> QCoro::Task<QJsonValue> {
            const QString url = encodedPageUrl(call.string(urlArgument), authPrefixes);
            if (url.isEmpty())
                throw Failure(QStringLiteral("invalid authorization URL"));
            openInDefaultBrowser(urls, url);
            co_return QJsonValue::Null;
        },
    });

    bus.registerCommand({
        QStringLiteral("open_voice_url"),
        {{urlArgument, JsonKind::String}},
        CallerRule::anyWindow(),
        [voicePrefixes, urls](CommandCall call) -> QCoro::Task<QJsonValue> {
            const QString url = encodedPageUrl(call.string(urlArgument), voicePrefixes);
            if (url.isEmpty())
                throw Failure(QStringLiteral("invalid voice URL"));
            openInDefaultBrowser(urls, url);
            co_return QJsonValue::Null;
        },
    });

    bus.registerCommand({
        QStringLiteral("open_brand_url"),
        {{urlArgument, JsonKind::String}},
        CallerRule::mainWindowOnly(),
        [website = WebsiteUrl(config.websiteOrigin), urls](CommandCall call) -> QCoro::Task<QJsonValue> {
            const std::optional<QString> url = website.normalised(call.string(urlArgument));
            if (!url)
                throw Failure(QStringLiteral("INVALID_BRAND_URL"));
            openInDefaultBrowser(urls, *url);
            co_return QJsonValue::Null;
        },
    });
}

} // namespace quolm::host
