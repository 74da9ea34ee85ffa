#include "ui/i18n/PhraseBook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace quolm::ui {

namespace {

// The main table's fixed column order.
const QStringList mainColumns{QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("es"),
                              QStringLiteral("ja"),    QStringLiteral("ko"),    QStringLiteral("ms"),
                              QStringLiteral("ru")};

QHash<QString, QHash<QString, QString>> readByLanguage(const QJsonObject &table) {
    QHash<QString, QHash<QString, QString>> result;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const QJsonObject texts = it.value().toObject();
        QHash<QString, QString> &row = result[it.key()];
        for (auto text = texts.constBegin(); text != texts.constEnd(); ++text)
            row.insert(text.key(), text.value().toString());
    }
    return result;
}

} // namespace

PhraseBook PhraseBook::load(const QString &path) {
    PhraseBook book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("phrase book %s cannot be read", qPrintable(path));
        return book;
    }
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject main = root.value(QLatin1String("main")).toObject();
    for (auto it = main.constBegin(); it != main.constEnd(); ++it) {
        QStringList texts;
        for (const QJsonValue &text : it.value().toArray())
            texts.append(text.toString());
        book.m_main.insert(it.key(), texts);
    }
    book.m_navigation = readByLanguage(root.value(QLatin1String("navigation")).toObject());
    book.m_mirror = readByLanguage(root.value(QLatin1String("mirror")).toObject());
    return book;
}

QString PhraseBook::defaultPath() {
    return QStringLiteral(":/quolm/phrases/design-system.json");
}

const PhraseBook &PhraseBook::designSystem() {
    static const PhraseBook book = load();
    return book;
}

QString PhraseBook::translate(const QString &phrase, const QString &languageCode) const {
    if (languageCode == QLatin1String("en"))
        return phrase;
    const qsizetype column = mainColumns.indexOf(languageCode);
    if (column >= 0) {
        const QString text = m_main.value(phrase).value(column);
        if (!text.isEmpty())
            return text;
    }
    for (const auto *table : {&m_navigation, &m_mirror}) {
        const QString text = table->value(phrase).value(languageCode);
        if (!text.isEmpty())
            return text;
    }
    return phrase;
}

} // namespace quolm::ui
