#pragma once

#include <QString>

namespace quolm::ui {

// What the account view's message line says. Kept as what happened rather
// than as a finished text, so the line follows a change of language.
struct AccountMessage {
    enum class Kind {
        None,
        // The website profile could not be loaded at sign-in.
        ProfileUnavailable,
        // Another load of the signed-in start failed.
        ServiceDetailsFailed,
        // A dictionary text, with `error` for its "{error}".
        Text,
        // The Google link goes on in the browser.
        GoogleHint,
    };

    Kind kind = Kind::None;
    QString key;
    QString error;
    // Failures are announced as alerts, the rest as a status.
    bool failure = false;

    static AccountMessage text(const QString &key) { return {Kind::Text, key, {}, false}; }
    static AccountMessage failed(const QString &key, const QString &error) {
        return {Kind::Text, key, error, true};
    }
    static AccountMessage of(Kind kind) {
        return {kind, {}, {}, kind == Kind::ProfileUnavailable || kind == Kind::ServiceDetailsFailed};
    }

    bool empty() const { return kind == Kind::None; }
    bool operator==(const AccountMessage &) const = default;
};

} // namespace quolm::ui
