#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <type_traits>

namespace quolm::ui {

// The interface languages, in the order of the fields of `Translations`.
enum class TextLanguage : unsigned char { en, zhCN, zhTW, es, ja, ko, ms, ru };

// What one language shows for a text: its own words (a UTF-8 literal), or the
// words of another language it reads the same as. There is no empty phrase.
class Phrase final {
public:
    consteval Phrase(const char *utf8)
        : m_text(utf8) {
        if (utf8 == nullptr || *utf8 == '\0')
            throw "a phrase cannot be empty";
    }
    static consteval Phrase sameAs(TextLanguage language) { return Phrase(language); }

    constexpr const char *text() const { return m_text; }
    constexpr TextLanguage source() const { return m_source; }

private:
    consteval explicit Phrase(TextLanguage source)
        : m_source(source) {}

    const char *m_text = nullptr;
    TextLanguage m_source = TextLanguage::en;
};

// One text in every interface language. Written with designated initialisers
// (`.en = "…", .zhCN = "…"`), so every phrase names its language; a Phrase has
// no empty value, so leaving a language out does not compile.
struct Translations {
    Phrase en;
    Phrase zhCN;
    Phrase zhTW;
    Phrase es;
    Phrase ja;
    Phrase ko;
    Phrase ms;
    Phrase ru;

    constexpr const Phrase &phrase(TextLanguage language) const {
        switch (language) {
        case TextLanguage::en:
            return en;
        case TextLanguage::zhCN:
            return zhCN;
        case TextLanguage::zhTW:
            return zhTW;
        case TextLanguage::es:
            return es;
        case TextLanguage::ja:
            return ja;
        case TextLanguage::ko:
            return ko;
        case TextLanguage::ms:
            return ms;
        case TextLanguage::ru:
            return ru;
        }
        return en;
    }

    // The words a language shows, through a `sameAs` to the language it names.
    constexpr const char *utf8(TextLanguage language) const {
        const Phrase &own = phrase(language);
        return own.text() != nullptr ? own.text() : phrase(own.source()).text();
    }

    // Fails to compile when a `sameAs` names a language that has no words of
    // its own (itself included).
    consteval void check() const {
        for (const TextLanguage language : languages) {
            if (utf8(language) == nullptr)
                throw "sameAs must name a language with words of its own";
        }
    }

    // A code outside the interface languages reads English.
    QString text(const QString &languageCode) const;

    static constexpr std::array languages{TextLanguage::en, TextLanguage::zhCN, TextLanguage::zhTW,
                                          TextLanguage::es, TextLanguage::ja,   TextLanguage::ko,
                                          TextLanguage::ms, TextLanguage::ru};
    // The codes of `languages`, spelled as the language list spells them.
    static QStringList codes();
    static QString code(TextLanguage language);
    // For texts written in English, Simplified Chinese and Russian only: the
    // code whose words a language reads. Chinese in any script reads the
    // Simplified texts, every other language English.
    static QString threeLanguageCode(const QString &languageCode);
};

// A component's own texts, carried with it instead of the dictionaries: one
// row of `Translations` per key. `Key` is an enumeration from 0 that ends
// with `Count`. The rows are listed in the order of the keys, each naming its
// key; a missing, extra, repeated or misplaced row does not compile.
template <typename Key>
requires std::is_enum_v<Key>
class TextTable final {
public:
    static constexpr std::size_t size = static_cast<std::size_t>(Key::Count);

    struct Row {
        Key key;
        Translations texts;
    };

    consteval explicit TextTable(const Row (&rows)[size])
        : m_rows(std::to_array(rows)) {
        for (std::size_t i = 0; i < size; ++i) {
            if (m_rows[i].key != static_cast<Key>(i))
                throw "rows must follow the order of their keys";
            m_rows[i].texts.check();
        }
    }

    const Translations &translations(Key key) const { return m_rows[static_cast<std::size_t>(key)].texts; }
    QString text(const QString &languageCode, Key key) const { return translations(key).text(languageCode); }

private:
    std::array<Row, size> m_rows;
};

} // namespace quolm::ui
