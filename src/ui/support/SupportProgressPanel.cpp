/*
 * Polls the customer's support progress and shows it as a list of labels. The setters for account,
 * activity and live event all lead to restart(), which invalidates earlier requests, empties the
 * list and, when there is an account and the panel is active, asks at once and starts the timer.
 * Each request remembers the epoch, session and account it began under and drops its answer if one
 * of them has moved. render() rebuilds the whole view from m_items and m_failed.
 */
#include "ui/support/SupportProgressPanel.h"

#include "common/Detached.h"
#include "common/Failure.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/CoreApi.h"
#include "ui/support/SupportClient.h"
#include "ui/support/SupportProgressLines.h"
#include "ui/support/SupportProgressText.h"
#include "ui/widgets/Heading.h"
#include "ui/widgets/TextLabel.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quolm::ui {

SupportProgressPanel::SupportProgressPanel(CoreApi &api, CurrentLanguage &language, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_language(language) {
    setObjectName(QStringLiteral("supportProgressPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = TextLabel::make("supportProgressHeading", "sectionTitle", this);
    Heading::mark(m_heading);
    m_error = TextLabel::make("supportProgressError", "alert", this);
    m_list = new QWidget(this);
    m_list->setObjectName(QStringLiteral("supportProgressList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_heading);
    layout->addWidget(m_error);
    layout->addWidget(m_list);

    m_timer.setInterval(defaultPeriod);
    connect(&m_timer, &QTimer::timeout, this, &SupportProgressPanel::tick);
    connect(&m_language, &CurrentLanguage::changed, this, &SupportProgressPanel::render);
    // Sets the texts and, with no items and no failure yet, hides the panel until there is
    // something to show.
    render();
}

void SupportProgressPanel::setAccountKey(std::optional<QString> accountKey) {
    // Both ways of saying signed out become none, so switching between them causes no restart.
    if (accountKey && accountKey->isEmpty())
        accountKey.reset();
    if (accountKey == m_accountKey)
        return;
    m_accountKey = std::move(accountKey);
    // Another account's failure says nothing about this one.
    m_failed = false;
    restart();
}

// Unlike an account change this keeps m_failed, so a failure note already shown stays through the
// restart.
void SupportProgressPanel::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    restart();
}

void SupportProgressPanel::setLatestLiveEventId(const QString &eventId) {
    // The same event reported twice must not clear the list and cost another request.
    if (eventId == m_eventId)
        return;
    m_eventId = eventId;
    restart();
}

void SupportProgressPanel::setPeriod(std::chrono::milliseconds period) {
    m_timer.setInterval(period);
    // A stopped timer stays stopped, because polling may begin only in restart().
    if (m_timer.isActive())
        m_timer.start();
}

bool SupportProgressPanel::running() const {
    return m_accountKey.has_value() && m_active;
}

void SupportProgressPanel::restart() {
    // Raised before the new request starts. If epoch 4 is pending and this makes it 5, the answer
    // to 4 returns early and leaves the in-flight flag alone, as it now belongs to 5. That is also
    // why the flag is cleared here: the old request will not do it.
    ++m_epoch;
    m_inFlight = false;
    m_timer.stop();
    m_items.clear();
    render();
    if (!running())
        return;
    // Asks right away, since the timer's first tick comes only after a full period.
    tick();
    m_timer.start();
}

void SupportProgressPanel::tick() {
    // A slow answer is not overtaken by the next tick's request.
    if (!running() || m_inFlight)
        return;
    m_inFlight = true;
    ++m_requestsStarted;
    runDetached(request(m_epoch));
}

QCoro::Task<> SupportProgressPanel::request(quint64 epoch) {
    // The panel can be destroyed while the coroutine waits, so no member may be touched after the
    // await until this pointer has been checked.
    const QPointer<SupportProgressPanel> self(this);
    const quint64 generation = m_api.sessionGeneration();
    const std::optional<QString> accountKey = m_accountKey;
    // Lives in the coroutine's frame and so lasts across the wait.
    SupportClient client(m_api);
    std::optional<QList<SupportProgressItem>> items;
    bool absent = false;
    // Every exception ends here, none leaves the detached task. Anything but a 404 leaves both
    // items and absent unset, which is read below as a failure.
    try {
        auto progress = client.customerProgress();
        items = co_await std::move(progress);
    } catch (const Failure &failure) {
        absent = failure.httpStatus() == 404;
    } catch (...) {
    }
    // Only the answer to the question still being asked counts.
    if (!self || epoch != m_epoch)
        co_return;
    // Cleared before the session and account check: an answer dropped there must still let the
    // next tick ask again.
    m_inFlight = false;
    if (generation != m_api.sessionGeneration() || accountKey != m_accountKey)
        co_return;
    // An answer replaces the items, even with an empty list. A failure only raises the flag, so
    // items from an earlier answer stay visible under the note.
    if (items) {
        m_items = std::move(*items);
        m_failed = false;
    } else if (!absent) {
        m_failed = true;
    }
    render();
    Q_EMIT answered();
}

void SupportProgressPanel::render() {
    const QString code = m_language.code();
    using Entry = SupportProgressText::Entry;
    m_heading->setText(SupportProgressText::text(code, Entry::Heading));
    m_heading->setAccessibleName(m_heading->text());
    setAccessibleName(m_heading->text());
    m_error->setText(SupportProgressText::text(code, Entry::Unavailable));
    m_error->setAccessibleName(m_error->text());
    m_error->setVisible(m_failed);

    // takeAt() only detaches the entry, so the label and its layout item are both deleted here,
    // the label first because it is reached through the item.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const SupportProgressItem &item : std::as_const(m_items)) {
        QLabel *line = TextLabel::make(QStringLiteral("supportProgressItem"), "strong", m_list);
        line->setText(SupportProgressLines::item(code, item));
        line->setAccessibleName(line->text());
        // Numbers the cases only: a case with two financial lines is row 0 and the next case is
        // row 1.
        line->setProperty("progressRow", row++);
        m_listLayout->addWidget(line);
        for (const SupportProgressItem::Financial &entry : item.financial) {
            QLabel *financial = TextLabel::make(QStringLiteral("supportProgressFinancial"), "muted", m_list);
            financial->setText(SupportProgressLines::financial(code, entry));
            financial->setAccessibleName(financial->text());
            m_listLayout->addWidget(financial);
        }
    }
    m_list->setVisible(!m_items.isEmpty());
    setVisible(m_failed || !m_items.isEmpty());
}

} // namespace quolm::ui
