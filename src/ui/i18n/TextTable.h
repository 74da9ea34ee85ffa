#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <utility>

namespace quolm::ui {

// A small table of texts that a component carries itself instead of the
// dictionaries: one row of entries per language code, English as the
// fallback for a language without a row.
class TextTable final {
public:
    TextTable(std::initializer_list<std::pair<QString, QStringList>> rows);

    // A row from UTF-8 literals.
    static QStringList row(std::initializer_list<const char *> texts);

    QString text(const QString &language, int entry) const;
    QStringList languages() const { return m_rows.keys(); }

private:
    QHash<QString, QStringList> m_rows;
};

} // namespace quolm::ui
