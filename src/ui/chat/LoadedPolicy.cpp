/*
 * Reads a policy in two degrees of strictness: a wrong outer shape gives none, a bad inner field
 * only its default.
 */
#include "ui/chat/LoadedPolicy.h"

#include <QJsonObject>

namespace quolm::ui {
namespace {

std::optional<QString> text(const QJsonObject &object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<LoadedPolicy> LoadedPolicy::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue channel = object.value(QLatin1String("channel"));
    // Without a channel the policy could not be matched with the shown conversation.
    if (!channel.isString())
        return std::nullopt;
    LoadedPolicy loaded;
    loaded.channel = channel.toString();
    // toBool() does not convert, so 1 or "true" also leave the chat read-only.
    loaded.policy.writable = object.value(QLatin1String("writable")).toBool(false);
    loaded.policy.writableUntil = text(object, QLatin1String("writableUntil"));
    loaded.policy.readOnlyReason = text(object, QLatin1String("readOnlyReason"));
    return loaded;
}

} // namespace quolm::ui
