/*
 * Builds the dialog's widgets once and refills them on each render. A render either shows price,
 * description and note, or hides those three and shows the status line instead. It also stores the
 * permalink, which both enables the continue button and is what a click sends out, so the button
 * and the signal follow the last render.
 */
#include "ui/catalog/ProductDetailDialog.h"

#include "ui/catalog/CatalogText.h"
#include "ui/catalog/ProductCardText.h"
#include "ui/i18n/PhraseBook.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

// The tallest the description may make the dialog before it scrolls.
constexpr int descriptionMaxHeight = 320;

} // namespace

ProductDetailDialog::ProductDetailDialog(QWidget *parent)
    : ModalDialog(parent)
    , m_price(TextLabel::make("productDetailPrice", "price", this))
    , m_description(TextLabel::make("productDetailDescription", nullptr, this))
    , m_note(TextLabel::make("productDetailNote", "muted", this))
    , m_status(TextLabel::make("productDetailStatus", "status", this))
    , m_scroll(new QScrollArea(this))
    , m_close(new QPushButton(this))
    , m_continue(new QPushButton(this)) {
    setObjectName(QStringLiteral("productDetail"));
    LiveRegion::mark(m_status, LiveRegion::Kind::Status);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_scroll->setObjectName(QStringLiteral("productDetailScroll"));
    m_scroll->setWidget(m_description);
    // The label takes the viewport's width. With the horizontal bar switched off below, a label
    // wider than that would have text nobody could scroll to.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(descriptionMaxHeight);
    // The scroll area takes no keyboard focus, so Tab does not stop on it on the way to the
    // buttons.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_close->setObjectName(QStringLiteral("productDetailClose"));
    m_continue->setObjectName(QStringLiteral("productDetailContinue"));
    m_continue->setProperty("variant", QStringLiteral("primary"));
    m_continue->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    buttons->addWidget(m_continue);
    body()->addWidget(m_price);
    // The stretch of 1 gives spare height to the description before the other rows.
    body()->addWidget(m_scroll, 1);
    body()->addWidget(m_note);
    body()->addWidget(m_status);
    body()->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The permalink is read at the time of the click, not when connecting, so this one connection
    // serves every product rendered later. An empty permalink sends nothing.
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (!m_permalink.isEmpty())
            Q_EMIT continueRequested(m_permalink);
    });
}

// Can be called again at any time, for new data or another language: each call sets the visibility
// of every part and the button texts anew. The error flag counts only without a product; a product
// that is present is shown even when error is true.
void ProductDetailDialog::render(const std::optional<CatalogItem> &product, bool error,
                                 const QString &languageCode) {
    const auto phrase = [&languageCode](const char *english) {
        return PhraseBook::designSystem().translate(QString::fromUtf8(english), languageCode);
    };
    const auto catalogPhrase = [&languageCode](const char *english) {
        return CatalogText::catalogText(QString::fromUtf8(english), languageCode);
    };
    setTitle(product ? product->name : phrase("Loading…"));
    m_price->setVisible(product.has_value());
    m_scroll->setVisible(product.has_value());
    m_note->setVisible(product.has_value());
    m_status->setVisible(!product);
    if (product) {
        m_price->setText(ProductCardText::price(*product, languageCode));
        m_description->setText(product->description);
        m_note->setText(catalogPhrase("Website checkout confirms the final configuration and price."));
    } else {
        m_status->setText(error ? catalogPhrase("Unable to load current prices. Please retry.")
                                : phrase("Loading…"));
    }
    m_close->setText(phrase("Close"));
    m_close->setAccessibleName(m_close->text());
    const QString continueText = catalogPhrase("Continue on Quolm RARURI");
    m_continue->setText(continueText);
    m_continue->setAccessibleName(continueText);
    // The test of product comes first, so an empty optional is never dereferenced. A missing or
    // unpurchasable product clears the permalink of an earlier render, which would otherwise stay
    // reachable through the button.
    m_permalink = product && product->purchasable ? product->permalink : QString();
    m_continue->setEnabled(!m_permalink.isEmpty());
}

} // namespace quolm::ui
