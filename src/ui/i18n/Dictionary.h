#pragma once

#include <QHash>
#include <QString>

namespace quolm::ui {

// The texts of one interface language: the English base with the language's
// own texts laid over it, so a key the language leaves out shows English.
// Each language file is one flat JSON object from key ("group.entry") to text.
class Dictionary final {
public:
    Dictionary() = default;

    static Dictionary load(const QString &languageCode, const QString &directory = defaultDirectory());
    static QString defaultDirectory();

    // A missing or malformed file reads as an empty table, and an empty text
    // as no text, so English shows through instead.
    static QHash<QString, QString> readFile(const QString &path);

    // Empty when neither the language nor English has a text for the key.
    QString text(const QString &key) const { return m_texts.value(key); }
    const QString &language() const { return m_language; }
    qsizetype size() const { return m_texts.size(); }

private:
    QString m_language;
    QHash<QString, QString> m_texts;
};

} // namespace quolm::ui
