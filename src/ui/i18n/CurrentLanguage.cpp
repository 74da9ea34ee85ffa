#include "ui/i18n/CurrentLanguage.h"

#include "ui/core/Preferences.h"
#include "ui/i18n/LanguageList.h"

#include <QGuiApplication>
#include <QLocale>

namespace quolm::ui {

CurrentLanguage::CurrentLanguage(Preferences &preferences, QString dictionaryDirectory, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_directory(std::move(dictionaryDirectory))
    , m_code(LanguageList::english)
    , m_translator(Dictionary::load(LanguageList::english, m_directory)) {}

void CurrentLanguage::start() {
    apply(m_preferences.value(preferenceKey).value_or(QString()));
}

void CurrentLanguage::change(const QString &code) {
    apply(code);
}

QString CurrentLanguage::localeTag() const {
    return LanguageList::localeTag(m_code);
}

void CurrentLanguage::apply(const QString &code) {
    const QString resolved = LanguageList::resolve(code);
    m_preferences.setValue(preferenceKey, resolved);
    if (resolved != m_translator.language())
        m_translator = Translator(Dictionary::load(resolved, m_directory));
    // Numbers and dates that widgets format themselves, and the direction of
    // every layout, follow the interface language, never the system's.
    const QLocale locale = LanguageList::locale(resolved);
    QLocale::setDefault(locale);
    QGuiApplication::setLayoutDirection(locale.textDirection());
    const bool moved = resolved != m_code;
    m_code = resolved;
    if (moved)
        Q_EMIT changed(m_code);
}

} // namespace quolm::ui
