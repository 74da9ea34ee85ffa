/*
 * Starts the loads that keep the shown conversation and the conversation list current. The setters
 * and the stores' signals all lead to update, which builds a key for each of the two and loads
 * when a key exists and differs from the last one followed. messageCreated bypasses the keys,
 * because a new message changes neither. While a Hold lives, update starts no loads; when the last
 * one ends, the conversation key is taken as followed, but the list may still reload.
 */
#include "ui/chat/ConversationFollower.h"

#include "common/Detached.h"
#include "ui/chat/ConversationStore.h"
#include "ui/orders/OrderStore.h"

#include <QPointer>

namespace quolm::ui {
namespace {

// The shown conversation of a new message: read through it marks it read and
// refreshes the counts; else the counts refresh on their own.
QCoro::Task<> loadThenCount(QPointer<ConversationStore> store, QString orderId, QString channel) {
    auto load = store->loadConversation(std::move(orderId), std::move(channel), true);
    const bool counted = co_await std::move(load);
    // The store may be destroyed while the load is awaited; the QPointer is null then.
    if (store && !counted) {
        auto counts = store->refreshCounts();
        co_await std::move(counts);
    }
}

} // namespace

ConversationFollower::ConversationFollower(ConversationStore &store, OrderStore &orders, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_orders(orders) {
    connect(&m_store, &ConversationStore::conversationChanged, this, &ConversationFollower::update);
    connect(&m_orders, &OrderStore::changed, this, &ConversationFollower::update);
}

void ConversationFollower::setSignedIn(bool signedIn) {
    m_signedIn = signedIn;
    update();
}

void ConversationFollower::setView(View view) {
    m_view = view;
    update();
}

void ConversationFollower::setActive(bool active) {
    m_active = active;
    update();
}

void ConversationFollower::messageCreated(const QString &orderId, const QString &channel) {
    if (!m_signedIn)
        return;
    const bool shown =
        m_view != View::Other && m_orders.selectedOrderId() == orderId && m_store.channel() == channel;
    if (shown && m_active) {
        runDetached(loadThenCount(&m_store, orderId, channel));
        return;
    }
    // The counts fail silently here: the last values stay.
    runDetached(m_store.refreshCounts());
    if (shown)
        runDetached(m_store.loadConversation(orderId, channel, false));
}

std::optional<QString> ConversationFollower::readKey() const {
    const std::optional<QString> &order = m_orders.selectedOrderId();
    if (!m_signedIn || m_view == View::Other || !order)
        return std::nullopt;
    // The view is part of the key, so switching between orders and messages loads the same
    // conversation again.
    return QString::number(int(m_view)) + (m_active ? QLatin1String(":active:") : QLatin1String(":away:")) +
           ConversationStore::conversationKeyOf(*order, m_store.channel());
}

std::optional<QString> ConversationFollower::listKey() const {
    if (!m_signedIn || m_view != View::Messages)
        return std::nullopt;
    // Without a selected order the first part is empty, but there is still a key, so the list
    // loads.
    return m_orders.selectedOrderId().value_or(QString()) + QLatin1Char('\n') + m_store.channel() +
           QLatin1Char('\n') + (m_active ? QLatin1Char('1') : QLatin1Char('0'));
}

void ConversationFollower::update() {
    const std::optional<QString> read = readKey();
    const std::optional<QString> list = listKey();
    const bool loadShown = read && read != m_lastReadKey && m_holds == 0;
    const bool reloadList = list && list != m_lastListKey && m_holds == 0;
    if (m_holds == 0 || !read)
        m_lastReadKey = read;
    // Losing the key is recorded even during a hold, so a messages view left and entered again
    // within one reloads its list when the hold ends.
    if (m_holds == 0 || !list)
        m_lastListKey = list;
    // The keys are stored by now, so a signal that leads back here with unchanged keys starts no
    // second load.
    if (loadShown) {
        const std::optional<QString> order = m_orders.selectedOrderId();
        runDetached(m_store.loadConversation(*order, m_store.channel(), m_active));
    }
    if (reloadList)
        runDetached(m_store.refreshConversations());
}

ConversationFollower::Hold::Hold(ConversationFollower &follower)
    : m_follower(follower) {
    ++m_follower.m_holds;
}

ConversationFollower::Hold::~Hold() {
    // Holds nest, and only the last one to end goes on.
    if (--m_follower.m_holds > 0)
        return;
    // What the held changes led to counts as followed already.
    m_follower.m_lastReadKey = m_follower.readKey();
    // With the conversation key just taken over, this can reload only the list.
    m_follower.update();
}

} // namespace quolm::ui
