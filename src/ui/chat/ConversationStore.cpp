/*
 * Keeps the shown order conversation, the unread counts and the summaries in step with the server
 * and with the order selection. The loading and sending coroutines note the session generation
 * before they wait, and check it and a guarded pointer to the store before they apply an answer. A
 * load with read marking ends in a refresh of both counts; a successful send ends in such a load
 * or in a refresh of the summaries. Failure marks are kept under the draft's storage key, which
 * joins account and conversation, so they outlast a switch of order or channel.
 */
#include "ui/chat/ConversationStore.h"

#include "ui/composer/DraftStore.h"
#include "ui/composer/SendLock.h"
#include "ui/net/CoreApi.h"
#include "ui/net/HttpClient.h"
#include "ui/orders/OrderRules.h"
#include "ui/orders/OrderStore.h"

#include <QCoroTask>
#include <QPointer>

namespace quolm::ui {

QString ConversationStore::messagesPath(const QString &orderId) {
    // One path segment whatever the id holds.
    return QStringLiteral("/api/v1/orders/") + HttpClient::encodeComponent(orderId) +
           QStringLiteral("/messages");
}

// The four collaborators are held by reference and have to outlive the store. The present
// selection is taken as the shown one, so that followSelection() has something to compare the
// first signal with.
ConversationStore::ConversationStore(CoreApi &api, OrderStore &orders, DraftStore &drafts, SendLock &sendLock,
                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_orders(orders)
    , m_drafts(drafts)
    , m_sendLock(sendLock)
    , m_shownOrder(orders.selectedOrderId()) {
    connect(&m_orders, &OrderStore::changed, this, &ConversationStore::followSelection);
}

void ConversationStore::setAccountKey(const QString &accountKey) {
    if (accountKey == m_accountKey)
        return;
    m_accountKey = accountKey;
    // The shown draft belongs to the account as much as to the conversation.
    Q_EMIT conversationChanged();
    // shownSendFailed() builds its key from the account, so its result can differ now although no
    // mark changed.
    Q_EMIT sendStateChanged();
}

void ConversationStore::setChannel(const QString &channel) {
    if (channel == m_channel)
        return;
    m_channel = channel;
    // The previous channel's messages must not show under the new one while
    // its load runs.
    clearShown();
    // Comes after the clearing, so a listener that reads the messages finds an empty list and not
    // the old channel's.
    Q_EMIT conversationChanged();
}

std::optional<QString> ConversationStore::conversationKey() const {
    const std::optional<QString> &order = m_orders.selectedOrderId();
    if (!order)
        return std::nullopt;
    return conversationKeyOf(*order, m_channel);
}

QString ConversationStore::conversationKeyOf(const QString &orderId, const QString &channel) {
    return QStringLiteral("order:") + orderId + QLatin1Char(':') + channel;
}

ChatPolicy ConversationStore::effectivePolicy() const {
    // The policy names its own channel, which comes from the answer and not from the request, so
    // it has to match before it counts. Until a load lands, and after clearShown(), the order's
    // own fields decide.
    if (m_policy && m_policy->channel == m_channel)
        return m_policy->policy;
    const std::optional<ClientOrder> order = m_orders.selectedOrder();
    if (!order)
        return {};
    return OrderRules::chatPolicyFromOrder(*order, m_channel);
}

int ConversationStore::unreadForOrder(const QString &orderId, const QString &channel) const {
    return m_unread.unreadFor(orderId, channel);
}

bool ConversationStore::shownSendFailed() const {
    const std::optional<QString> conversation = conversationKey();
    if (!conversation)
        return false;
    const std::optional<QString> key = DraftStore::storageKey(m_accountKey, *conversation);
    // Without a storage key there is nothing a mark could be filed under, which reads as not
    // failed.
    return key && m_failed.contains(*key);
}

QCoro::Task<bool> ConversationStore::refreshUnread() {
    const QPointer<ConversationStore> self(this);
    auto fetching = fetchSummary(QStringLiteral("/api/v1/messages/unread"));
    const Fetched fetched = co_await std::move(fetching);
    // A moved session gives ok without an answer, so this returns true and leaves the known counts
    // as they are.
    if (!self || !fetched.answer)
        co_return fetched.ok;
    UnreadSummary summary = UnreadSummary::fromJson(*fetched.answer);
    // Compared first, so that a refresh which brings nothing new causes no signal.
    if (summary != m_unread) {
        m_unread = std::move(summary);
        Q_EMIT unreadChanged();
    }
    co_return true;
}

QCoro::Task<bool> ConversationStore::refreshConversations() {
    const QPointer<ConversationStore> self(this);
    auto fetching = fetchSummary(QStringLiteral("/api/v1/messages/conversations"));
    const Fetched fetched = co_await std::move(fetching);
    if (!self || !fetched.answer)
        co_return fetched.ok;
    QHash<QString, ConversationSummary> summaries = ConversationSummary::indexFromJson(*fetched.answer);
    if (summaries != m_summaries) {
        m_summaries = std::move(summaries);
        Q_EMIT summariesChanged();
    }
    co_return true;
}

// Serves both refreshes with three outcomes: ok with an answer, ok without one when the session
// moved or the store is gone, and not ok when the request threw or was refused. Exceptions end
// here; they only leave the response empty.
QCoro::Task<ConversationStore::Fetched> ConversationStore::fetchSummary(QString path) {
    const QPointer<ConversationStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    std::optional<HttpResponse> response;
    try {
        auto request = m_api.authorizedRequest(std::move(path));
        response = co_await std::move(request);
    } catch (...) {
    }
    // A moved session is no failure: its answer is simply not wanted.
    if (!self || generation != m_api.sessionGeneration())
        co_return Fetched{true, std::nullopt};
    if (!response || !response->ok())
        co_return Fetched{false, std::nullopt};
    co_return Fetched{true, response->json()};
}

QCoro::Task<bool> ConversationStore::refreshCounts() {
    // QCoro tasks start running when they are created, so both requests are under way before the
    // first is awaited.
    auto unread = refreshUnread();
    auto conversations = refreshConversations();
    const bool unreadLoaded = co_await std::move(unread);
    const bool conversationsLoaded = co_await std::move(conversations);
    // Both results are collected before they are joined, so a failure of the first does not cut
    // the second short.
    co_return unreadLoaded &&conversationsLoaded;
}

QCoro::Task<bool> ConversationStore::loadConversation(QString orderId, QString channel, bool markReadToo) {
    const QPointer<ConversationStore> self(this);
    const quint64 generation = m_api.sessionGeneration();
    std::optional<HttpResponse> response;
    try {
        auto request = m_api.authorizedRequest(messagesPath(orderId) + QStringLiteral("?channel=") +
                                               HttpClient::encodeComponent(channel));
        response = co_await std::move(request);
    } catch (...) {
    }
    if (!self || generation != m_api.sessionGeneration())
        co_return false;
    // Worked out after the wait, because the order or the channel may have changed during it. With
    // no order selected the key is none, which equals no conversation.
    const bool shown = conversationKey() == conversationKeyOf(orderId, channel);
    if (!response || !response->ok()) {
        // A failed load empties the panel, but only the panel it was for.
        if (shown && (!m_messages.isEmpty() || m_policy)) {
            clearShown();
            Q_EMIT conversationChanged();
        }
        co_return false;
    }
    if (!shown)
        co_return false;
    const QJsonObject answer = response->json();
    QList<OrderMessage> messages = OrderMessage::listFromJson(answer.value(QLatin1String("items")));
    std::optional<LoadedPolicy> policy = LoadedPolicy::fromJson(answer.value(QLatin1String("policy")));
    // The policy counts as well: a chat can close without a new message, and listeners have to
    // hear of it.
    if (messages != m_messages || policy != m_policy) {
        m_messages = std::move(messages);
        m_policy = std::move(policy);
        Q_EMIT conversationChanged();
    }
    // The result says whether the refreshes ran, not whether the load worked, so a good load
    // without marking also gives false.
    if (!markReadToo || m_messages.isEmpty())
        co_return false;
    auto marking = markRead(orderId, channel, m_messages.constLast().id);
    const bool marked = co_await std::move(marking);
    // When the marking failed there is no reason to expect other counts, so they are not fetched.
    if (!self || !marked || generation != m_api.sessionGeneration())
        co_return false;
    auto counts = refreshCounts();
    // The outcome of the refreshes is not looked at; true means only that they were made.
    co_await std::move(counts);
    co_return true;
}

// Turns a thrown error into false, so the caller has one kind of failure to handle. It touches no
// member after the wait and therefore needs no guarded pointer.
QCoro::Task<bool> ConversationStore::markRead(QString orderId, QString channel, QJsonValue throughMessageId) {
    try {
        auto request = m_api.authorizedRequest(
            messagesPath(orderId) + QStringLiteral("/read"),
            RequestOptions::postJson({{QStringLiteral("channel"), channel},
                                      {QStringLiteral("throughMessageId"), throughMessageId}}));
        const HttpResponse response = co_await std::move(request);
        co_return response.ok();
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<> ConversationStore::openConversation(QString orderId, QString channel) {
    // Order and channel are both set before the load starts, since loadConversation() drops an
    // answer whose conversation is not the shown one.
    m_orders.selectOrder(orderId);
    setChannel(channel);
    auto load = loadConversation(std::move(orderId), std::move(channel), true);
    co_await std::move(load);
}

QCoro::Task<> ConversationStore::switchChatChannel(QString channel) {
    setChannel(channel);
    const std::optional<QString> order = m_orders.selectedOrderId();
    // The channel has changed even so; there is just nothing to load for it.
    if (!order)
        co_return;
    auto load = loadConversation(*order, std::move(channel), true);
    co_await std::move(load);
}

QCoro::Task<> ConversationStore::sendOrderMessage() {
    const std::optional<QString> orderId = m_orders.selectedOrderId();
    const std::optional<QString> conversation = conversationKey();
    // All conditions, the empty text below included, are checked before the lock is taken, so none
    // of these returns can leave it held.
    if (!orderId || !conversation || m_accountKey.isEmpty() || !effectivePolicy().writable)
        co_return;
    const QString accountKey = m_accountKey;
    const std::optional<QString> draftKey = DraftStore::storageKey(accountKey, *conversation);
    if (!draftKey)
        co_return;
    // The record gives both the text to send and the revision that is acknowledged later, so the
    // two belong together.
    const DraftRecord draft = m_drafts.read(accountKey, *conversation);
    const QString text = draft.text.trimmed();
    if (text.isEmpty())
        co_return;
    const std::optional<quint64> token = m_sendLock.acquire();
    if (!token)
        co_return;

    // Everything the answer is applied to is what was current when the send
    // began: a switch meanwhile must not touch another conversation's draft.
    const QPointer<ConversationStore> self(this);
    const QString channel = m_channel;
    const QString order = *orderId;
    const quint64 generation = m_api.sessionGeneration();
    setSending(true);
    // The old mark goes before the new attempt, so the failure is not shown while the message is
    // on its way again.
    setFailed(*draftKey, false);

    std::optional<HttpResponse> response;
    try {
        auto request = m_api.authorizedRequest(
            messagesPath(order), RequestOptions::postJson({{QStringLiteral("message"), text},
                                                           {QStringLiteral("channel"), channel}}));
        response = co_await std::move(request);
    } catch (...) {
    }
    if (!self)
        co_return;
    const bool current = generation == m_api.sessionGeneration();
    if (current && response && response->ok()) {
        // The revision is the one read before the send, which lets the draft store tell the sent
        // text from a later edit.
        m_drafts.acknowledge(accountKey, *conversation, draft.revision);
        // A read marking refreshes the conversation list already.
        bool listed = false;
        // If the customer has moved on, a load would only have its answer dropped, so it is left
        // out.
        if (accountKey == m_accountKey && conversationKey() == conversation) {
            auto load = loadConversation(order, channel, true);
            listed = co_await std::move(load);
        }
        // Reached when no load ran or the load stopped before its refreshes. The summaries are
        // then fetched directly, so that the new message can appear as the last one. The checks
        // are repeated because the load waited too.
        if (self && !listed && generation == m_api.sessionGeneration()) {
            auto conversations = refreshConversations();
            co_await std::move(conversations);
        }
    } else if (current && response && response->status == 409) {
        // The chat closed meanwhile: its policy shows before the failure.
        auto load = loadConversation(order, channel, false);
        co_await std::move(load);
        if (self && generation == m_api.sessionGeneration())
            setFailed(*draftKey, true);
    } else if (current) {
        // Covers a request that threw and each refusal other than 409. After a session move
        // neither the draft nor the marks are touched.
        setFailed(*draftKey, true);
    }
    if (!self)
        co_return;
    // Given back even when the session moved, or the next attempt to acquire the lock would find
    // it taken.
    m_sendLock.release(*token);
    if (generation == m_api.sessionGeneration())
        setSending(false);
}

void ConversationStore::reset() {
    m_accountKey.clear();
    m_shownOrder = m_orders.selectedOrderId();
    m_messages.clear();
    m_policy.reset();
    m_unread = {};
    m_summaries.clear();
    m_failed.clear();
    m_sending = false;
    // The signals wait until all fields are cleared, so a listener to the first one already sees
    // the whole empty state. They are sent without a comparison.
    Q_EMIT unreadChanged();
    Q_EMIT summariesChanged();
    Q_EMIT conversationChanged();
    Q_EMIT sendStateChanged();
}

void ConversationStore::followSelection() {
    // The signal can come without a new selection, and then the loaded messages have to stay.
    if (m_orders.selectedOrderId() == m_shownOrder)
        return;
    m_shownOrder = m_orders.selectedOrderId();
    clearShown();
    Q_EMIT conversationChanged();
}

// Sends no signal itself; each caller emits conversationChanged() afterwards.
void ConversationStore::clearShown() {
    m_messages.clear();
    m_policy.reset();
}

void ConversationStore::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendStateChanged();
}

void ConversationStore::setFailed(const QString &draftStorageKey, bool failed) {
    // Asked before the insert, which would hide whether the mark is new. QSet::remove() reports by
    // itself whether there was one to take away, so a repeated call with the same value stays
    // silent.
    const bool changed = failed ? !m_failed.contains(draftStorageKey) : m_failed.remove(draftStorageKey);
    if (failed)
        m_failed.insert(draftStorageKey);
    if (changed)
        Q_EMIT sendStateChanged();
}

} // namespace quolm::ui
