#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quolm::devserver {

// The core API's message translation, standing in for a real translator:
// "[<code>] " before the text, for each of the client's eight UI languages.
// Through /dev/translate a test makes it fail, answer for another language,
// answer blank text or take its time, and counts how often it was asked.
class Translator final {
public:
    enum class Mode { Ok, Fail, WrongLanguage, Blank };
    static constexpr int maxDelayMs = 60000;

    // "en", "zh-CN", "zh-TW", "es", "ja", "ko", "ms", "ru".
    static const QStringList &languages();
    static QString modeName(Mode mode);
    static std::optional<Mode> modeFromName(const QString &name);

    struct Translation {
        QString text;
        QString language;
    };
    // text in language as mode says; nullopt when it fails. language must be
    // one of languages().
    static std::optional<Translation> translate(Mode mode, const QString &text, const QString &language);
    // The language a wrong answer names in place of language: "zh-CN" for
    // "zh-TW" (the one a client is most likely to confuse), else a fixed one.
    static QString otherLanguage(const QString &language);

    Mode mode = Mode::Ok;
    int delayMs = 0;
    // Every request that reached the translate route.
    int calls = 0;
};

} // namespace quolm::devserver
