/*
 * Puts the model, the card list, the loading line and the empty note together and decides which of
 * them is seen. Store changes reach the model first and then update(), which reads the model's row
 * count; a language change rewrites the tab's own texts. A contact request from the list is passed
 * on unchanged as the tab's own signal.
 */
#include "ui/support/SupportOrdersTab.h"

#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/support/SupportOrderListModel.h"
#include "ui/support/SupportOrderListView.h"
#include "ui/widgets/EmptyState.h"
#include "ui/widgets/TextLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quolm::ui {

// The list is built from *m_model, so m_model must stay declared before m_list in the class:
// members are initialised in declaration order.
SupportOrdersTab::SupportOrdersTab(OrderStore &store, CurrentLanguage &language, UnreadCounter unreadCounter,
                                   QString websiteHost, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_language(language)
    , m_websiteHost(std::move(websiteHost))
    , m_model(new SupportOrderListModel(store, language, this))
    , m_loading(TextLabel::make("supportOrdersLoading", "status", this))
    , m_list(new SupportOrderListView(*m_model, this))
    , m_empty(new EmptyState(this)) {
    setObjectName(QStringLiteral("supportOrdersTab"));
    m_list->setObjectName(QStringLiteral("supportOrdersList"));
    m_empty->setObjectName(QStringLiteral("supportOrdersEmpty"));
    m_model->setUnreadCounter(std::move(unreadCounter));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(m_loading);
    // The list takes the spare height while it is visible; when it is hidden, the stretch at the
    // end can absorb it.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_empty);
    layout->addStretch();

    connect(m_list, &SupportOrderListView::contactRequested, this, &SupportOrdersTab::contactRequested);
    // Must come after the model's construction. Slots run in the order they were connected, so the
    // model has already refreshed its rows when update() counts them.
    connect(&m_store, &OrderStore::changed, this, &SupportOrdersTab::update);
    connect(&m_language, &CurrentLanguage::changed, this, &SupportOrdersTab::retranslate);
    retranslate();
    update();
}

void SupportOrdersTab::refreshUnread() {
    m_model->refreshUnread();
}

void SupportOrdersTab::retranslate() {
    const auto tr = [this](const char *key, const QVariantMap &params = {}) {
        return m_language.translate(QString::fromLatin1(key), params);
    };
    m_loading->setText(tr("orders.refreshing"));
    m_list->setAccessibleName(tr("presales.ordersTab"));
    m_empty->setTitle(tr("support.noOrders"));
    m_empty->setDescription(tr("support.noOrdersDesc", {{QStringLiteral("host"), m_websiteHost}}));
}

// Hides QWidget::update(): a call without arguments on this class sets visibility and schedules no
// repaint by itself. Exactly one of the three widgets is shown, and a reload with rows present
// keeps the list on screen instead of the loading line.
void SupportOrdersTab::update() {
    const bool loading = m_store.loading();
    const bool none = m_model->rowCount() == 0;
    m_loading->setVisible(loading && none);
    m_list->setVisible(!none);
    m_empty->setVisible(!loading && none);
}

} // namespace quolm::ui
