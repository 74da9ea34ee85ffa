#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace quolm::ui {

// The products of one category ("all" passes every kind) whose name or
// description holds the search text, both lower-cased by the interface
// language's rules. The search text is taken as typed, spaces included.
class ProductFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ProductFilter(QObject *parent = nullptr);

    void setCategory(const QString &category);
    // languageCode decides how the text is lower-cased.
    void setSearch(const QString &text, const QString &languageCode);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_category = QStringLiteral("all");
    QString m_search;
};

} // namespace quolm::ui
