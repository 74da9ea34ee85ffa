/*
 * Turns sign-in, view and selection into one wanted order id, and refreshes that order through the
 * store while there is one. The timer only reads the clock; the time since the last refresh
 * decides.
 */
#include "ui/orders/SelectedOrderPoller.h"

#include "common/Clock.h"
#include "common/Detached.h"
#include "ui/orders/OrderStore.h"

namespace quolm::ui {

SelectedOrderPoller::SelectedOrderPoller(OrderStore &store, const Clock &clock,
                                         std::chrono::milliseconds tick, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(clock) {
    m_timer.setInterval(tick);
    connect(&m_timer, &QTimer::timeout, this, &SelectedOrderPoller::onTick);
    connect(&m_store, &OrderStore::changed, this, &SelectedOrderPoller::update);
}

void SelectedOrderPoller::setSignedIn(bool signedIn) {
    m_signedIn = signedIn;
    update();
}

void SelectedOrderPoller::setOrderViewShown(bool shown) {
    m_viewShown = shown;
    update();
}

void SelectedOrderPoller::update() {
    std::optional<QString> wanted;
    if (m_signedIn && m_viewShown)
        wanted = m_store.selectedOrderId();
    // Also ends a loop: refreshOne makes the store emit changed, which calls update again, and
    // without this test each answer would start another request.
    if (wanted == m_polled)
        return;
    m_polled = std::move(wanted);
    m_timer.stop();
    if (!m_polled)
        return;
    refresh();
    m_timer.start();
}

void SelectedOrderPoller::onTick() {
    // With a refresh at 2000 ms, a tick at 16000 waits (14000 passed) and one at 17000 refreshes.
    if (m_polled && m_clock.monotonicMs() - m_lastRefreshMs >= period.count())
        refresh();
}

void SelectedOrderPoller::refresh() {
    // Stamped at the start, so a failed request also waits a full period.
    m_lastRefreshMs = m_clock.monotonicMs();
    runDetached(m_store.refreshOne(*m_polled));
}

} // namespace quolm::ui
