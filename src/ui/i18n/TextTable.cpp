#include "ui/i18n/TextTable.h"

namespace quolm::ui {

TextTable::TextTable(std::initializer_list<std::pair<QString, QStringList>> rows) {
    for (const auto &[language, texts] : rows)
        m_rows.insert(language, texts);
}

QStringList TextTable::row(std::initializer_list<const char *> texts) {
    QStringList list;
    for (const char *text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

QString TextTable::text(const QString &language, int entry) const {
    const auto found = m_rows.constFind(language);
    const QStringList &texts = found != m_rows.constEnd() ? *found : m_rows[QStringLiteral("en")];
    return texts.value(entry);
}

} // namespace quolm::ui
