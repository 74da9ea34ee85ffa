#include "ui/i18n/Dictionary.h"

#include "ui/i18n/LanguageList.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace quolm::ui {

Dictionary Dictionary::load(const QString &languageCode, const QString &directory) {
    Dictionary dictionary;
    dictionary.m_language = LanguageList::resolve(languageCode);
    dictionary.m_texts = readFile(directory + QLatin1Char('/') + LanguageList::english + ".json");
    if (dictionary.m_language != LanguageList::english) {
        const QHash<QString, QString> own =
            readFile(directory + QLatin1Char('/') + dictionary.m_language + ".json");
        for (auto it = own.cbegin(); it != own.cend(); ++it)
            dictionary.m_texts.insert(it.key(), it.value());
    }
    return dictionary;
}

QString Dictionary::defaultDirectory() {
    return QStringLiteral(":/quolm/i18n");
}

QHash<QString, QString> Dictionary::readFile(const QString &path) {
    QHash<QString, QString> texts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qWarning("dictionary %s is not a JSON object: %s", qPrintable(path), qPrintable(error.errorString()));
        return texts;
    }
    const QJsonObject object = document.object();
    texts.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString text = it.value().toString();
        if (!text.isEmpty())
            texts.insert(it.key(), text);
    }
    return texts;
}

} // namespace quolm::ui
