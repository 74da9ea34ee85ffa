/*
 * Turns a user id from JSON into one canonical decimal text, and that text into an account key. A
 * digit text is parsed and printed again, so "7" and " 007 " both end as "website:7".
 */
#include "ui/account/AccountIdentity.h"

#include "common/SafeInteger.h"

namespace quolm::ui {
namespace {

std::optional<QString> fromText(const QString &text) {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 20)
        return std::nullopt;
    // The digits are checked one by one because toLongLong alone would also take a sign, as in
    // "+7".
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 whole = digits.toLongLong(&ok);
    if (!ok || whole < 1 || whole > SafeInteger::max)
        return std::nullopt;
    return QString::number(whole);
}

} // namespace

std::optional<QString> AccountIdentity::idFrom(const QJsonValue &value) {
    if (value.isDouble()) {
        const std::optional<qint64> id = SafeInteger::from(value, 1);
        return id ? std::optional<QString>(QString::number(*id)) : std::nullopt;
    }
    if (value.isString())
        return fromText(value.toString());
    return std::nullopt;
}

QString AccountIdentity::accountKey(const QString &id) {
    return QStringLiteral("website:") + id;
}

} // namespace quolm::ui
