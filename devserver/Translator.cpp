/*
 * Produces predictable translations without translating: the text comes back behind the language
 * code in brackets, and the mode decides whether that succeeds, fails, names another language or
 * is blank.
 */
#include "Translator.h"

#include <array>
#include <utility>

namespace quolm::devserver {

namespace {

// Read in both directions, by modeName and modeFromName, so a new mode needs one row here and a
// larger array size.
constexpr std::array<std::pair<Translator::Mode, const char *>, 4> modeNames{{
    {Translator::Mode::Ok, "ok"},
    {Translator::Mode::Fail, "fail"},
    {Translator::Mode::WrongLanguage, "wrong-language"},
    {Translator::Mode::Blank, "blank"},
}};

} // namespace

const QStringList &Translator::languages() {
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("zh-CN"), QStringLiteral("zh-TW"),
                                   QStringLiteral("es"), QStringLiteral("ja"),    QStringLiteral("ko"),
                                   QStringLiteral("ms"), QStringLiteral("ru")};
    return codes;
}

QString Translator::modeName(Mode mode) {
    for (const auto &[value, name] : modeNames) {
        if (value == mode)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<Translator::Mode> Translator::modeFromName(const QString &name) {
    for (const auto &[value, known] : modeNames) {
        if (name == QLatin1String(known))
            return value;
    }
    return std::nullopt;
}

// The result always differs from the argument: zh-TW gives zh-CN, en gives es, and the rest, zh-CN
// included, give en.
QString Translator::otherLanguage(const QString &language) {
    if (language == QLatin1String("zh-TW"))
        return QStringLiteral("zh-CN");
    return language == QLatin1String("en") ? QStringLiteral("es") : QStringLiteral("en");
}

std::optional<Translator::Translation> Translator::translate(Mode mode, const QString &text,
                                                             const QString &language) {
    switch (mode) {
    case Mode::Ok:
        break;
    case Mode::Fail:
        return std::nullopt;
    case Mode::WrongLanguage: {
        // Text and reported language agree with each other but not with the request: "hi" for en
        // returns "[es] hi" marked es.
        const QString other = otherLanguage(language);
        return Translation{QLatin1Char('[') + other + QStringLiteral("] ") + text, other};
    }
    case Mode::Blank:
        // Not empty, but empty once trimmed, and still marked with the requested language.
        return Translation{QStringLiteral("   "), language};
    }
    return Translation{QLatin1Char('[') + language + QStringLiteral("] ") + text, language};
}

} // namespace quolm::devserver
