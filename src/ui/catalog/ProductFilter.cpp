/*
 * Narrows the product list by category and search text, using the kind and the lower-cased texts
 * that ProductListModel keeps ready per row. A setter runs the filter again only when its value
 * really changed.
 */
#include "ui/catalog/ProductFilter.h"

#include "ui/catalog/ProductListModel.h"
#include "ui/i18n/LanguageList.h"

namespace quolm::ui {

ProductFilter::ProductFilter(QObject *parent)
    : QSortFilterProxyModel(parent) {}

void ProductFilter::setCategory(const QString &category) {
    if (category == m_category)
        return;
    m_category = category;
    invalidateFilter();
}

void ProductFilter::setSearch(const QString &text, const QString &languageCode) {
    // Lower-cased the same way as in ProductListModel::setProducts. Both sides must use the same
    // language, since filterAcceptsRow compares case-sensitively.
    const QString search = LanguageList::locale(LanguageList::resolve(languageCode)).toLower(text);
    if (search == m_search)
        return;
    m_search = search;
    invalidateFilter();
}

bool ProductFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // Kinds must match exactly; a row of another kind is refused before its texts are read.
    if (m_category != QLatin1String("all") && index.data(ProductListModel::KindRole).toString() != m_category)
        return false;
    if (m_search.isEmpty())
        return true;
    return index.data(ProductListModel::SearchNameRole).toString().contains(m_search) ||
           index.data(ProductListModel::SearchDescriptionRole).toString().contains(m_search);
}

} // namespace quolm::ui
