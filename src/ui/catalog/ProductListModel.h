#pragma once

#include "ui/catalog/CatalogItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace quolm::ui {

// The products of the shown catalog, one row each in catalog order, with the
// texts their cards show in the interface language worked out once per
// product, not on every paint.
class ProductListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        PriceRole,
        KindLineRole,
        ShortDescriptionRole,
        // Name and description lower-cased by the language's rules, for the
        // search.
        SearchNameRole,
        SearchDescriptionRole,
    };

    explicit ProductListModel(QObject *parent = nullptr);

    // Shows these products; an unchanged list in the same language keeps the
    // rows (and the current card) as they are.
    void setProducts(const QList<CatalogItem> &items, const QString &languageCode);
    const QString &language() const { return m_language; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    const CatalogItem &itemAt(int row) const { return m_rows.at(row).item; }

private:
    struct Row {
        CatalogItem item;
        QString price;
        QString kindLine;
        QString shortDescription;
        QString searchName;
        QString searchDescription;
        QString accessibleText;
    };

    static bool sameItems(const QList<Row> &rows, const QList<CatalogItem> &items);

    QList<Row> m_rows;
    QString m_language;
};

} // namespace quolm::ui
