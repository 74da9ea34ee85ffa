#pragma once

#include "ui/support/AttachmentRecord.h"
#include "ui/support/PresalesSendIdentity.h"
#include "ui/support/SupportConversation.h"
#include "ui/support/SupportMessage.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace quolm::ui {

class DraftStore;
class SupportClient;

// What the pre-sales chat of one account knows and does, without widgets:
// the account's one support conversation, its messages as far as loaded,
// the files waiting to go with the next message, the composer's send and
// the read marks. A different account gets a new instance, so nothing of
// one account's conversation can show under another.
//
// Until the first send (or the attachment button) opens the conversation,
// the draft lives under "presales:new"; it follows the conversation to
// "presales:" + id as soon as one is known, unless text is already there.
class PresalesState final : public QObject {
    Q_OBJECT
public:
    static inline const QString newConversationKey = QStringLiteral("presales:new");
    static constexpr std::chrono::milliseconds defaultRefreshPeriod{12000};

    // Starts the first list load at once.
    PresalesState(SupportClient &client, DraftStore &drafts, QString accountKey, QObject *parent = nullptr);
    ~PresalesState() override;

    const QString &accountKey() const { return m_accountKey; }
    const std::optional<SupportConversation> &conversation() const { return m_conversation; }
    // Sorted by sequence.
    const QList<SupportMessage> &messages() const { return m_messages; }
    const QList<AttachmentRecord> &pendingAttachments() const { return m_pending; }
    // "presales:" + the conversation's id, or "presales:new" without one.
    QString conversationKey() const;
    static QString conversationKeyOf(const QString &conversationId);

    bool sending() const { return m_sending; }
    bool sendFailed() const { return m_sendFailed; }
    // True until the first list load ends, however it ends.
    bool initialLoading() const { return m_initialLoading; }
    bool offline() const { return m_offline; }
    bool active() const { return m_active; }
    bool windowActive() const { return m_windowActive; }
    bool followBottom() const { return m_followBottom; }
    // Empty, or "presales.unavailable", "presales.sessionExpired",
    // "presales.requestFailed".
    const QString &errorKey() const { return m_errorKey; }
    qint64 highestLoadedSequence() const { return m_highestLoaded; }
    qint64 highestMarkedSequence() const { return m_highestMarked; }
    const std::optional<PresalesSendIdentity> &pendingSend() const { return m_pendingSend; }
    // The sum over the last listed conversations.
    int unreadCount() const { return m_unreadCount; }

    // The support view is shown with the pre-sales tab selected.
    void setActive(bool active);
    void setWindowActive(bool active);
    // The history's end is (nearly) in view; marking read is tried again.
    void setFollowBottom(bool follow);
    // A live event of the account's channel; "support." ones refresh.
    void liveEvent(const QString &type);
    // The network's state; coming back refreshes.
    void setOffline(bool offline);
    // The picker's list changed: the next send is a new one, and a blank
    // draft names the files.
    void setPendingAttachments(QList<AttachmentRecord> attachments);
    // The error alert's retry button.
    void retry();

    std::chrono::milliseconds refreshPeriod() const { return m_refreshPeriod; }
    // Takes effect at the next (re)start of the refresh.
    void setRefreshPeriod(std::chrono::milliseconds period) { m_refreshPeriod = period; }

    // Each load is single-flight: a call while it runs makes it run once
    // more at its end, and that call's task ends at once. No task here ever
    // raises; failures become state.
    QCoro::Task<> loadList();
    QCoro::Task<> loadMessages();
    // The composer's send of the current draft.
    QCoro::Task<> send();
    // The attachment button without a conversation: opens one, so files can
    // be uploaded into it.
    QCoro::Task<> createConversation();
    // Marks read through the last loaded message when the customer can see
    // it.
    QCoro::Task<> markReadThroughLast();

Q_SIGNALS:
    void conversationChanged();
    void messagesChanged();
    void pendingAttachmentsChanged();
    // sending, sendFailed, initialLoading, offline.
    void flagsChanged();
    void errorChanged();
    void unreadChanged(int count);

private:
    bool stale(quint64 generation) const;
    QCoro::Task<> listOnce();
    QCoro::Task<> messagesOnce();
    QCoro::Task<> markReadThrough(SupportMessage message);
    // Steps of a send that can fail; true when the message went through.
    QCoro::Task<bool> deliver(PresalesSendIdentity identity, qint64 revision, QString draftKey);
    void applyList(const QList<SupportConversation> &items);
    void setConversation(std::optional<SupportConversation> conversation);
    void moveNewDraftTo(const QString &conversationId);
    void mergeMessages(const QList<SupportMessage> &arrived);
    void setErrorKey(const QString &key);
    void setSending(bool sending);
    void setSendFailed(bool failed);
    void refreshBoth();
    void restartRefresh();
    void refreshWhileActive();

    SupportClient &m_client;
    DraftStore &m_drafts;
    const QString m_accountKey;

    std::optional<SupportConversation> m_conversation;
    QList<SupportMessage> m_messages;
    QList<AttachmentRecord> m_pending;
    std::optional<PresalesSendIdentity> m_pendingSend;
    QString m_errorKey;
    qint64 m_highestLoaded = 0;
    qint64 m_highestMarked = 0;
    int m_unreadCount = 0;

    bool m_active = false;
    bool m_windowActive = false;
    bool m_followBottom = true;
    bool m_offline = false;
    bool m_sending = false;
    bool m_sendFailed = false;
    bool m_initialLoading = true;

    bool m_listRunning = false;
    bool m_listAgain = false;
    bool m_messagesRunning = false;
    bool m_messagesAgain = false;
    bool m_sendRunning = false;
    bool m_creating = false;
    // A send start moves it, so a list answer asked for before the send
    // cannot take back the conversation the send opened.
    quint64 m_listEpoch = 0;

    QTimer m_refreshTimer;
    std::chrono::milliseconds m_refreshPeriod = defaultRefreshPeriod;
};

} // namespace quolm::ui
