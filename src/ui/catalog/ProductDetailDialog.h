#pragma once

#include "ui/catalog/CatalogItem.h"
#include "ui/widgets/ModalDialog.h"

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quolm::ui {

// The details of one product over the price list: its price, the whole
// description and the checkout note, a Close button and the way on to the
// product's page on the website. While the catalog has no such product it
// says that it is loading, or that prices could not be loaded.
class ProductDetailDialog final : public ModalDialog {
    Q_OBJECT
public:
    explicit ProductDetailDialog(QWidget *parent = nullptr);

    // product: the one shown, or none while the catalog lacks it.
    void render(const std::optional<CatalogItem> &product, bool error, const QString &languageCode);

    QPushButton *continueButton() const { return m_continue; }
    QPushButton *closeButton() const { return m_close; }

Q_SIGNALS:
    // The customer wants to go on to this product page.
    void continueRequested(const QString &permalink);

private:
    QLabel *m_price;
    QLabel *m_description;
    QLabel *m_note;
    QLabel *m_status;
    QScrollArea *m_scroll;
    QPushButton *m_close;
    QPushButton *m_continue;
    QString m_permalink;
};

} // namespace quolm::ui
