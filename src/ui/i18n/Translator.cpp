#include "ui/i18n/Translator.h"

#include "ui/i18n/PlaceholderText.h"

namespace quolm::ui {

QString Translator::translate(const QString &key, const QVariantMap &params) const {
    const QString text = m_dictionary.text(key);
    return PlaceholderText::fill(text.isEmpty() ? key : text, params);
}

} // namespace quolm::ui
