/*
 * Objects when the configured update key is the development key and the core API origin is not
 * loopback. An empty answer means no objection; the loopback test comes first, so no key is parsed
 * for such an origin.
 */
#include "native/updater/UpdateKeyPolicy.h"

#include "native/updater/MinisignPublicKey.h"
#include "native/updater/UpdateEndpoint.h"

#include <optional>

namespace quolm::updater {

namespace {

std::optional<QByteArray> keyBytes(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    try {
        return MinisignPublicKey::parse(text.toUtf8()).key();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

QString UpdateKeyPolicy::refusal(const QString &publicKey, const QString &developmentKey,
                                 const QUrl &coreApiOrigin) {
    if (UpdateEndpoint::isLoopbackOrigin(coreApiOrigin))
        return {};
    const std::optional<QByteArray> key = keyBytes(publicKey);
    const std::optional<QByteArray> development = keyBytes(developmentKey);
    // Both keys must have been read before they are compared, since an empty optional must not be
    // dereferenced.
    if (!key || !development || *key != *development)
        return {};
    return QStringLiteral("the development update key is configured, but the core API origin \"%1\" is "
                          "not the loopback interface")
        .arg(coreApiOrigin.toString());
}

} // namespace quolm::updater
