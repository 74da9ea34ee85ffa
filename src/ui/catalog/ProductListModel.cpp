/*
 * Keeps one row per product together with every text derived from it, so that data only hands out
 * stored strings. setProducts is the one place that fills the rows: it builds the new list aside
 * and swaps it in within a model reset. The stored language belongs to those rows, as prices,
 * labels and search texts all depend on it.
 */
#include "ui/catalog/ProductListModel.h"

#include "ui/catalog/ProductCardText.h"
#include "ui/i18n/LanguageList.h"

#include <QLocale>

namespace quolm::ui {
ProductListModel::ProductListModel(QObject *parent)
    : QAbstractListModel(parent) {}

// The order counts as well: the same products in another order are a different list.
bool ProductListModel::sameItems(const QList<Row> &rows, const QList<CatalogItem> &items) {
    if (rows.size() != items.size())
        return false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!(rows.at(i).item == items.at(i)))
            return false;
    }
    return true;
}

void ProductListModel::setProducts(const QList<CatalogItem> &items, const QString &languageCode) {
    // A reset would make attached views drop their current index, so it is avoided when nothing
    // changed. The language is compared too, because the same items need new texts in another one.
    if (languageCode == m_language && sameItems(m_rows, items))
        return;
    const QLocale locale = LanguageList::locale(LanguageList::resolve(languageCode));
    QList<Row> rows;
    rows.reserve(items.size());
    for (const CatalogItem &item : items) {
        Row row;
        row.item = item;
        row.price = ProductCardText::price(item, languageCode);
        row.kindLine = ProductCardText::kindLine(item, languageCode);
        row.shortDescription = ProductCardText::shortDescription(item.description);
        // The search texts use the full name and description, so a search also finds words beyond
        // the shortened card text.
        row.searchName = locale.toLower(item.name);
        row.searchDescription = locale.toLower(item.description);
        row.accessibleText =
            QStringList{item.name, row.price, row.kindLine, row.shortDescription}.join(QStringLiteral(". "));
        rows.append(std::move(row));
    }
    // The rows are complete by now; between begin and end there is only the swap.
    beginResetModel();
    m_rows = std::move(rows);
    m_language = languageCode;
    endResetModel();
}

int ProductListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProductListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.item.name;
    case Qt::AccessibleTextRole:
        return row.accessibleText;
    case IdRole:
        return row.item.id;
    case KindRole:
        return row.item.kind;
    case PriceRole:
        return row.price;
    case KindLineRole:
        return row.kindLine;
    case ShortDescriptionRole:
        return row.shortDescription;
    case SearchNameRole:
        return row.searchName;
    case SearchDescriptionRole:
        return row.searchDescription;
    default:
        return {};
    }
}

} // namespace quolm::ui
