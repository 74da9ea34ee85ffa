/*
 * Translates store failures to their text names and back through one table, so both directions
 * agree.
 */
#include "StoreSettings.h"

#include <array>
#include <utility>

namespace quolm::devserver {

namespace {

// A new Failure needs a row here and a larger array size; without the row its name comes back
// empty and its text is not recognised.
constexpr std::array<std::pair<StoreSettings::Failure, const char *>, 4> failureNames{{
    {StoreSettings::Failure::Status500, "status500"},
    {StoreSettings::Failure::NotJson, "notJson"},
    {StoreSettings::Failure::Object, "object"},
    {StoreSettings::Failure::Redirect, "redirect"},
}};

} // namespace

QString StoreSettings::failureName(Failure failure) {
    for (const auto &[value, name] : failureNames) {
        if (value == failure)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<StoreSettings::Failure> StoreSettings::failureFromName(const QString &name) {
    for (const auto &[value, text] : failureNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace quolm::devserver
