/*
 * Builds the price list's page and keeps its widgets in step with a PriceList, which holds the
 * state. Tabs, search and buttons call into that state; its changed() signal comes back to
 * update(), which fills the widgets from it, and detailChanged() goes to updateDetail(), which
 * opens, refreshes or closes the dialog. retranslate() sets the texts that depend on the language
 * alone, so a language change runs both it and update(). Showing and hiding the view starts and
 * stops the loading.
 */
#include "ui/catalog/PriceListView.h"

#include "common/Detached.h"
#include "ui/catalog/CatalogText.h"
#include "ui/catalog/ProductCardDelegate.h"
#include "ui/catalog/ProductDetailDialog.h"
#include "ui/catalog/ProductFilter.h"
#include "ui/catalog/ProductGridView.h"
#include "ui/catalog/ProductListModel.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LocaleFormat.h"
#include "ui/i18n/PhraseBook.h"
#include "ui/widgets/EmptyState.h"
#include "ui/widgets/HeadingBlock.h"
#include "ui/widgets/LiveRegion.h"
#include "ui/widgets/TabStrip.h"
#include "ui/widgets/TextLabel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

struct Category {
    const char *key;
    const char *phrase;
};

// In the order of the tabs. A key has to be known to PriceList as well: its setCategory() turns an
// unknown one into "all", and the tab could not stay selected.
constexpr Category categories[] = {
    {"all", "All services"},
    {"carry", "Squad carry"},
    {"companion", "Companions"},
    {"fun", "Fun Challenges"},
};

} // namespace

// Members are initialised in the header's order, so m_alert has to stay declared before
// m_alertText and m_retry, which take it as their parent. The language is kept by reference and
// must outlive the view.
PriceListView::PriceListView(PriceList::Loader loader, PageOpener openPage, CurrentLanguage &language,
                             const QString &category, QWidget *parent)
    : QWidget(parent)
    , m_language(language)
    , m_openPage(std::move(openPage))
    , m_state(new PriceList(std::move(loader), language.code(), category, this))
    , m_heading(new HeadingBlock(this))
    , m_refresh(new QPushButton(this))
    , m_tabs(new TabStrip(this))
    , m_search(new QLineEdit(this))
    , m_alert(new QWidget(this))
    , m_alertText(TextLabel::make("pricesAlertText", "alert", m_alert))
    , m_retry(new QPushButton(m_alert))
    , m_loadingLine(TextLabel::make("pricesLoading", "status", this))
    , m_model(new ProductListModel(this))
    , m_filter(new ProductFilter(this))
    , m_grid(new ProductGridView(this))
    , m_noResults(new EmptyState(this))
    , m_footer(TextLabel::make("pricesFooter", "muted", this)) {
    setObjectName(QStringLiteral("pricesView"));
    setProperty("design", QStringLiteral("raruri.prices"));
    m_refresh->setObjectName(QStringLiteral("pricesRefresh"));
    m_heading->addAction(m_refresh);
    m_tabs->setObjectName(QStringLiteral("pricesCategory"));
    // The tabs start without text; retranslate() finds them by key and names them.
    for (const Category &entry : categories)
        m_tabs->addTab(QString::fromLatin1(entry.key), QString());
    m_search->setObjectName(QStringLiteral("pricesSearch"));
    m_search->setClearButtonEnabled(true);
    m_alert->setObjectName(QStringLiteral("pricesAlert"));
    m_alert->setProperty("role", QStringLiteral("alertBox"));
    LiveRegion::mark(m_alertText, LiveRegion::Kind::Alert);
    LiveRegion::mark(m_loadingLine, LiveRegion::Kind::Status);
    m_retry->setObjectName(QStringLiteral("pricesRetry"));
    auto *alertLayout = new QHBoxLayout(m_alert);
    alertLayout->setContentsMargins(12, 8, 12, 8);
    alertLayout->addWidget(m_alertText, 1);
    alertLayout->addWidget(m_retry);
    m_noResults->setObjectName(QStringLiteral("pricesNoResults"));

    // The grid sees the products only through the filter, so its rows are the filter's rows, not
    // the model's.
    m_filter->setSourceModel(m_model);
    m_grid->setObjectName(QStringLiteral("pricesGrid"));
    m_grid->setModel(m_filter);

    auto *tabsRow = new QHBoxLayout;
    tabsRow->addWidget(m_tabs);
    tabsRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_heading);
    layout->addLayout(tabsRow);
    layout->addWidget(m_search);
    layout->addWidget(m_alert);
    layout->addWidget(m_loadingLine);
    // The grid and the empty state have the same stretch; update() shows at most one of them, and
    // that one takes the free height.
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_noResults, 1);
    layout->addWidget(m_footer);

    // Asked at each timer tick. It holds back the timed load only: Refresh, Retry and a gained
    // focus load without asking.
    m_state->setVisibilityTest([this] { return window()->isVisible() && !window()->isMinimized(); });
    connect(m_refresh, &QPushButton::clicked, m_state, &PriceList::load);
    connect(m_retry, &QPushButton::clicked, m_state, &PriceList::load);
    connect(m_tabs, &TabStrip::currentChanged, m_state, &PriceList::setCategory);
    // textEdited reports the user's typing but not setText(), so the text update() writes into the
    // field does not come back as a new search.
    connect(m_search, &QLineEdit::textEdited, m_state, &PriceList::setSearch);
    connect(m_grid, &ProductGridView::detailsRequested, m_state, &PriceList::openDetail);
    connect(m_state, &PriceList::changed, this, &PriceListView::update);
    connect(m_state, &PriceList::detailChanged, this, &PriceListView::updateDetail);
    // setLanguage() sends no signal when the state already has this code, so the texts are
    // refreshed here in either case. With the view as context, the connection ends when the view
    // is destroyed.
    connect(&m_language, &CurrentLanguage::changed, this, [this](const QString &code) {
        m_state->setLanguage(code);
        retranslate();
        update();
    });
    retranslate();
    update();
}

PriceListView::~PriceListView() = default;

void PriceListView::showCategory(const QString &category) {
    m_state->setCategory(category);
}

void PriceListView::attentionGained() {
    m_state->attentionGained();
}

void PriceListView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Another show event while the list is started changes nothing, since start() then returns at
    // once.
    m_state->start();
}

void PriceListView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    m_state->stop();
}

void PriceListView::retranslate() {
    const QString &code = m_language.code();
    const auto phrase = [&code](const char *english) {
        return PhraseBook::designSystem().translate(QString::fromUtf8(english), code);
    };
    const auto catalogPhrase = [&code](const char *english) {
        return CatalogText::catalogText(QString::fromUtf8(english), code);
    };
    m_heading->setEyebrow(phrase("Price list"));
    m_heading->setTitle(catalogPhrase("Find your service"));
    m_heading->setDescription(
        catalogPhrase("All prices in USD. Review the completion rules before ordering."));
    for (const Category &entry : categories)
        m_tabs->setTabText(QString::fromLatin1(entry.key), catalogPhrase(entry.phrase));
    m_tabs->setAccessibleName(catalogPhrase("All services"));
    m_search->setPlaceholderText(phrase("Search"));
    m_search->setAccessibleName(phrase("Search"));
    m_alertText->setText(catalogPhrase("Unable to load current prices. Please retry."));
    m_retry->setText(phrase("Retry"));
    m_retry->setAccessibleName(m_retry->text());
    // The button is painted, not a widget, so the delegate is given its text.
    m_grid->delegate().setButtonText(phrase("View details"));
    m_grid->setAccessibleName(catalogPhrase("Find your service"));
    m_noResults->setTitle(phrase("No results"));
}

// Hides QWidget::update() within this class: a plain update() here refills the widgets from the
// state instead of just asking for a repaint.
void PriceListView::update() {
    const QString &code = m_language.code();
    const auto phrase = [&code](const char *english) {
        // Read as UTF-8 because "Loading…" holds a character that Latin-1 lacks.
        return PhraseBook::designSystem().translate(QString::fromUtf8(english), code);
    };
    const bool loading = m_state->loading();
    const Catalog *catalog = m_state->shownCatalog();
    setProperty("catalogLocale", catalog ? catalog->locale : QString());
    setProperty("busy", loading);
    m_refresh->setText(loading ? phrase("Loading…") : phrase("Refresh"));
    m_refresh->setAccessibleName(m_refresh->text());
    // Disabled during a load, since another click would only start a newer load and discard the
    // answer on its way.
    m_refresh->setEnabled(!loading);
    // Should the strip report this as a change, setCategory() gets the category the state already
    // has and returns, so no loop arises.
    m_tabs->setCurrent(m_state->category());
    // setText() moves the cursor to the end; skipping it for equal text lets the user type in the
    // middle of a word.
    if (m_search->text() != m_state->search())
        m_search->setText(m_state->search());

    // Products, category and search have to be set before rowCount() is read below, or the grid
    // and the empty state would follow the previous contents.
    m_model->setProducts(catalog ? catalog->items : QList<CatalogItem>(), code);
    m_filter->setCategory(m_state->category());
    m_filter->setSearch(m_state->search(), code);

    // isVisibleTo() tells whether the alert was shown within the view even while the view itself
    // is hidden. Typing a search during an error therefore announces nothing again, whereas a new
    // load first lowers the flag, so its failure is announced afresh.
    const bool wasAlerting = m_alert->isVisibleTo(this);
    m_alert->setVisible(m_state->error());
    if (m_state->error() && !wasAlerting)
        LiveRegion::announce(m_alertText);
    m_loadingLine->setText(phrase("Loading…"));
    // At most one of these three is shown. During a reload with a catalog at hand the products
    // stay; with no catalog and no load running, all three are hidden. A catalog of 12 products
    // and a search that matches none gives rowCount() 0 and so the empty state.
    m_loadingLine->setVisible(!catalog && loading);
    m_grid->setVisible(catalog && m_filter->rowCount() > 0);
    m_noResults->setVisible(catalog && m_filter->rowCount() == 0);

    QString updated;
    if (catalog) {
        const QDateTime moment = QDateTime::fromString(catalog->updatedAt, Qt::ISODateWithMs);
        updated = phrase("Updated") + QLatin1Char(' ') + LocaleFormat(code).dateTime(moment);
    } else {
        updated =
            CatalogText::catalogText(QStringLiteral("Refresh to load the latest website prices."), code);
    }
    m_footer->setText(
        updated + QStringLiteral(" · ") +
        CatalogText::catalogText(
            QStringLiteral("Website checkout confirms the final configuration and price."), code));
}

void PriceListView::updateDetail() {
    const std::optional<qint64> id = m_state->detailId();
    if (!id) {
        if (m_dialog) {
            // Cleared before close(), because closing can emit finished and lead back here through
            // closeDetail(); that call then finds no dialog. This may itself run inside the
            // dialog's finished signal, so the dialog is deleted later, not while it is still
            // emitting.
            ProductDetailDialog *dialog = m_dialog;
            m_dialog = nullptr;
            dialog->close();
            dialog->deleteLater();
        }
        return;
    }
    const Catalog *catalog = m_state->shownCatalog();
    // Empty while no catalog in the current language is stored, or when a reload no longer has the
    // product. The dialog stays open and is rendered without one.
    const std::optional<CatalogItem> product = catalog ? catalog->item(*id) : std::nullopt;
    const bool opening = !m_dialog;
    if (opening) {
        m_dialog = new ProductDetailDialog(this);
        connect(m_dialog, &QDialog::finished, m_state, &PriceList::closeDetail);
        connect(m_dialog, &ProductDetailDialog::continueRequested, this, &PriceListView::openPage);
    }
    // Rendered before it is presented, so it first appears with its content; later changes only
    // render it again.
    m_dialog->render(product, m_state->error(), m_language.code());
    if (opening)
        m_dialog->present();
}

void PriceListView::openPage(const QString &url) {
    runDetached(runOpenPage(url));
}

// The URL is taken by value: the coroutine can outlast openPage() and the string its caller
// passed, and a reference would then dangle.
QCoro::Task<> PriceListView::runOpenPage(QString url) {
    QPointer<PriceListView> self(this);
    bool failed = false;
    try {
        auto task = m_openPage(url);
        co_await std::move(task);
    } catch (...) {
        failed = true;
    }
    // self comes first, as the view may be gone by now. A failure raises the same alert as a
    // failed load and renders the open dialog again with the error; success changes nothing here.
    if (self && failed)
        m_state->setError();
}

} // namespace quolm::ui
