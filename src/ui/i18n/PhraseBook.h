#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace quolm::ui {

// The design system's phrase translation: English phrases shown by the home
// view, the price list and the navigation, looked up in three tables.
// The file is one JSON object with
//   "main":       phrase → [zh-CN, zh-TW, es, ja, ko, ms, ru]
//   "navigation": phrase → {language code → text}
//   "mirror":     phrase → {language code → text}
class PhraseBook final {
public:
    PhraseBook() = default;

    static PhraseBook load(const QString &path = defaultPath());
    static QString defaultPath();
    // The book built from the embedded file, read once.
    static const PhraseBook &designSystem();

    // English, and a phrase no table has, come back unchanged.
    QString translate(const QString &phrase, const QString &languageCode) const;

private:
    using TextsByLanguage = QHash<QString, QString>;

    QHash<QString, QStringList> m_main;
    QHash<QString, TextsByLanguage> m_navigation;
    QHash<QString, TextsByLanguage> m_mirror;
};

} // namespace quolm::ui
