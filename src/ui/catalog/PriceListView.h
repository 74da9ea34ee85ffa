#pragma once

#include "ui/catalog/PriceList.h"
#include "ui/catalog/ProductDetailDialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quolm::ui {

class CurrentLanguage;
class EmptyState;
class HeadingBlock;
class ProductDetailDialog;
class ProductFilter;
class ProductGridView;
class ProductListModel;
class TabStrip;

// The store's services by kind: the heading with Refresh, the category tabs
// and the search, the retry alert after a failed load, the product grid and
// the footer with the catalog's date; a product's details open in a dialog
// from which the customer continues to its page on the website. The view
// loads while it is shown (see PriceList) and stops when it is left.
class PriceListView final : public QWidget {
    Q_OBJECT
public:
    // Opens a product page on the website; fails when it cannot.
    using PageOpener = std::function<QCoro::Task<>(QString url)>;

    PriceListView(PriceList::Loader loader, PageOpener openPage, CurrentLanguage &language,
                  const QString &category, QWidget *parent = nullptr);
    ~PriceListView() override;

    PriceList &state() const { return *m_state; }
    ProductGridView &grid() const { return *m_grid; }
    // The open detail dialog, if any.
    ProductDetailDialog *detailDialog() const { return m_dialog; }

    // The shell asks for another category.
    void showCategory(const QString &category);
    // The window gained the focus.
    void attentionGained();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void retranslate();
    void update();
    void updateDetail();
    void openPage(const QString &url);
    QCoro::Task<> runOpenPage(QString url);

    CurrentLanguage &m_language;
    PageOpener m_openPage;
    PriceList *m_state;
    HeadingBlock *m_heading;
    QPushButton *m_refresh;
    TabStrip *m_tabs;
    QLineEdit *m_search;
    QWidget *m_alert;
    QLabel *m_alertText;
    QPushButton *m_retry;
    QLabel *m_loadingLine;
    ProductListModel *m_model;
    ProductFilter *m_filter;
    ProductGridView *m_grid;
    EmptyState *m_noResults;
    QLabel *m_footer;
    QPointer<ProductDetailDialog> m_dialog;
};

} // namespace quolm::ui
