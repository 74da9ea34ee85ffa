#include "ui/i18n/TextTable.h"

namespace quolm::ui {

QString Translations::code(TextLanguage language) {
    switch (language) {
    case TextLanguage::en:
        return QStringLiteral("en");
    case TextLanguage::zhCN:
        return QStringLiteral("zh-CN");
    case TextLanguage::zhTW:
        return QStringLiteral("zh-TW");
    case TextLanguage::es:
        return QStringLiteral("es");
    case TextLanguage::ja:
        return QStringLiteral("ja");
    case TextLanguage::ko:
        return QStringLiteral("ko");
    case TextLanguage::ms:
        return QStringLiteral("ms");
    case TextLanguage::ru:
        return QStringLiteral("ru");
    }
    return QStringLiteral("en");
}

QString Translations::threeLanguageCode(const QString &languageCode) {
    if (languageCode.startsWith(QLatin1StringView("zh")))
        return code(TextLanguage::zhCN);
    if (languageCode == QLatin1StringView("ru"))
        return code(TextLanguage::ru);
    return code(TextLanguage::en);
}

QStringList Translations::codes() {
    QStringList list;
    for (const TextLanguage language : languages)
        list.append(code(language));
    return list;
}

QString Translations::text(const QString &languageCode) const {
    TextLanguage chosen = TextLanguage::en;
    for (const TextLanguage language : languages) {
        if (code(language) == languageCode)
            chosen = language;
    }
    return QString::fromUtf8(utf8(chosen));
}

} // namespace quolm::ui
