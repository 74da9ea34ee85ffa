#pragma once

#include "ui/i18n/Dictionary.h"

#include <QString>
#include <QVariantMap>

namespace quolm::ui {

// Turns a dictionary key into the text of one language.
class Translator final {
public:
    Translator() = default;
    explicit Translator(Dictionary dictionary)
        : m_dictionary(std::move(dictionary)) {}

    // A key without a text in the language or in English comes back as the
    // key itself (placeholders filled), so callers detect a missing key by
    // comparing the result with the key.
    QString translate(const QString &key, const QVariantMap &params = {}) const;

    const QString &language() const { return m_dictionary.language(); }

private:
    Dictionary m_dictionary;
};

} // namespace quolm::ui
