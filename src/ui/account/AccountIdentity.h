#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace quolm::ui {

// The website account's user id, which files the customer's drafts and
// translations under one account key. Only a positive whole number within
// the range a double holds exactly counts: anything else could file two
// accounts' drafts under one key.
class AccountIdentity {
public:
    // The id in decimal digits, from a JSON number or from a text of decimal
    // digits (white space around allowed); none for anything else.
    static std::optional<QString> idFrom(const QJsonValue &value);
    // "website:" + the id.
    static QString accountKey(const QString &id);
};

} // namespace quolm::ui
