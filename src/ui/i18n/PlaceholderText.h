#pragma once

#include <QString>
#include <QVariantMap>

namespace quolm::ui {

// Fills "{name}" placeholders of a dictionary text. A name is one or more
// ASCII letters, digits or underscores; anything else in braces stays as
// written.
class PlaceholderText final {
public:
    // A parameter that is missing or null fills in nothing. Inserted values
    // are never scanned again, so a value that itself looks like "{name}"
    // arrives verbatim.
    static QString fill(const QString &text, const QVariantMap &params);

    // Numbers are written plainly, without the locale's grouping: a text
    // such as "Order #{order}" must show the number as the server sent it.
    static QString valueText(const QVariant &value);
};

} // namespace quolm::ui
