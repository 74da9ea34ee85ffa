#include "ui/i18n/LanguageList.h"

namespace quolm::ui {

const QList<UiLanguage> &LanguageList::all() {
    static const QList<UiLanguage> languages{
        {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("en-US")},
        {QStringLiteral("zh-CN"), QStringLiteral("简体中文"), QStringLiteral("zh-CN")},
        {QStringLiteral("zh-TW"), QStringLiteral("繁體中文"), QStringLiteral("zh-TW")},
        {QStringLiteral("es"), QStringLiteral("Español"), QStringLiteral("es-ES")},
        {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("ja-JP")},
        {QStringLiteral("ko"), QStringLiteral("한국어"), QStringLiteral("ko-KR")},
        {QStringLiteral("ms"), QStringLiteral("Bahasa Melayu"), QStringLiteral("ms-MY")},
        {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("ru-RU")},
    };
    return languages;
}

bool LanguageList::contains(const QString &code) {
    for (const UiLanguage &language : all()) {
        if (language.code == code)
            return true;
    }
    return false;
}

QString LanguageList::label(const QString &code) {
    for (const UiLanguage &language : all()) {
        if (language.code == code)
            return language.label;
    }
    return {};
}

QString LanguageList::resolve(const QString &code) {
    return contains(code) ? code : english;
}

QString LanguageList::localeTag(const QString &code) {
    for (const UiLanguage &language : all()) {
        if (language.code == code)
            return language.localeTag;
    }
    return QStringLiteral("en-US");
}

QLocale LanguageList::locale(const QString &code) {
    return QLocale(localeTag(code));
}

QString LanguageList::websiteLanguage(const QString &code) {
    if (code == QLatin1String("zh-CN"))
        return QStringLiteral("zh-hans");
    if (code == QLatin1String("zh-TW"))
        return QStringLiteral("zh-hant");
    return code;
}

} // namespace quolm::ui
