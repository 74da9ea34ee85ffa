#pragma once

#include "ui/chat/ConversationSummary.h"
#include "ui/chat/LoadedPolicy.h"
#include "ui/chat/OrderMessage.h"
#include "ui/chat/UnreadSummary.h"
#include "ui/orders/ChatPolicy.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace quolm::ui {

class CoreApi;
class DraftStore;
class OrderStore;
class SendLock;

// The order conversations of the signed-in customer: the unread counts and
// conversation summaries, the channel shown beside the selected order, the
// messages and policy of that conversation, and sending with its failure
// marks. Every answer is dropped when the session generation moved while it
// was on its way; loaded messages are also dropped when the conversation
// they belong to is no longer the shown one.
class ConversationStore final : public QObject {
    Q_OBJECT
public:
    ConversationStore(CoreApi &api, OrderStore &orders, DraftStore &drafts, SendLock &sendLock,
                      QObject *parent = nullptr);

    // "website:" + the customer's id; empty while unknown (no drafts, no
    // sending).
    const QString &accountKey() const { return m_accountKey; }
    void setAccountKey(const QString &accountKey);

    // "team" or "support"; an account change keeps it.
    const QString &channel() const { return m_channel; }
    void setChannel(const QString &channel);
    // "order:" + the selected order's id + ":" + the channel; none while no
    // order is selected.
    std::optional<QString> conversationKey() const;
    // The path of an order's messages: /api/v1/orders/{id}/messages.
    static QString messagesPath(const QString &orderId);
    static QString conversationKeyOf(const QString &orderId, const QString &channel);

    const QList<OrderMessage> &messages() const { return m_messages; }
    const std::optional<LoadedPolicy> &loadedPolicy() const { return m_policy; }
    // The loaded policy when it is for the current channel, else the one
    // the selected order's fields give; not writable without an order.
    ChatPolicy effectivePolicy() const;

    const UnreadSummary &unread() const { return m_unread; }
    const QHash<QString, ConversationSummary> &summaries() const { return m_summaries; }
    int unreadForOrder(const QString &orderId, const QString &channel = {}) const;

    bool sending() const { return m_sending; }
    // The last send of the draft under that storage key failed.
    bool sendFailed(const QString &draftStorageKey) const { return m_failed.contains(draftStorageKey); }
    // The same for the shown conversation's draft.
    bool shownSendFailed() const;

    // GET /api/v1/messages/unread. False when it failed with an error (a
    // refused answer, the transport); a moved session is no error.
    QCoro::Task<bool> refreshUnread();
    // GET /api/v1/messages/conversations, likewise.
    QCoro::Task<bool> refreshConversations();
    // Both together; false when either failed.
    QCoro::Task<bool> refreshCounts();
    // GET /api/v1/orders/{id}/messages?channel=, then, with markRead and at
    // least one message, POST …/messages/read through the last id and both
    // refreshes once that went through; true when they ran.
    QCoro::Task<bool> loadConversation(QString orderId, QString channel, bool markRead);
    // Selects the order and the channel and loads it with read marking.
    QCoro::Task<> openConversation(QString orderId, QString channel);
    // Sets the channel and loads the selected order's conversation in it
    // with read marking.
    QCoro::Task<> switchChatChannel(QString channel);
    // Sends the shown conversation's draft. One send at a time for the whole
    // UI layer; the draft empties only when it was not edited meanwhile.
    QCoro::Task<> sendOrderMessage();

    // The account changed: everything but the channel starts over.
    void reset();

Q_SIGNALS:
    void unreadChanged();
    void summariesChanged();
    // The shown conversation changed: order, channel, messages or policy.
    void conversationChanged();
    // The sending flag or a failure mark changed.
    void sendStateChanged();

private:
    // A count or summary answer: ok unless it failed with an error; the
    // answer only when it came for the current session.
    struct Fetched {
        bool ok = true;
        std::optional<QJsonObject> answer;
    };

    QCoro::Task<Fetched> fetchSummary(QString path);

    void followSelection();
    void clearShown();
    void setSending(bool sending);
    void setFailed(const QString &draftStorageKey, bool failed);
    QCoro::Task<bool> markRead(QString orderId, QString channel, QJsonValue throughMessageId);

    CoreApi &m_api;
    OrderStore &m_orders;
    DraftStore &m_drafts;
    SendLock &m_sendLock;
    QString m_accountKey;
    QString m_channel = QStringLiteral("team");
    // The selection the shown messages belong to.
    std::optional<QString> m_shownOrder;
    QList<OrderMessage> m_messages;
    std::optional<LoadedPolicy> m_policy;
    UnreadSummary m_unread;
    QHash<QString, ConversationSummary> m_summaries;
    bool m_sending = false;
    QSet<QString> m_failed;
};

} // namespace quolm::ui
