#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace quolm::ui {

struct UiLanguage {
    QString code;
    QString label; // the language's own name, shown the same in every language
    QString localeTag;
};

// The eight interface languages, in the order every language selector shows.
class LanguageList final {
public:
    static const QList<UiLanguage> &all();
    static bool contains(const QString &code);

    // A stored or requested code outside the list means English.
    static QString resolve(const QString &code);
    static QString localeTag(const QString &code);
    // The locale of the tag above, for numbers, dates and layout direction.
    static QLocale locale(const QString &code);
    // The language's own name; empty for a code outside the list.
    static QString label(const QString &code);
    // The website's `lang` parameter spells the two Chinese scripts its own way.
    static QString websiteLanguage(const QString &code);

    static inline const QString english = QStringLiteral("en");
};

} // namespace quolm::ui
