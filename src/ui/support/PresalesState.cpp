/*
 * Keeps one account's conversation in step with the server through coroutines. A refresh, from the
 * timer, a live event, the returning network or a retry, starts loadList and loadMessages; the
 * list settles the conversation through applyList and setConversation, and a changed one loads its
 * messages. Merged messages may be marked read, which lists again. A send goes through deliver,
 * which first creates a conversation if none is known. Requests note the session generation before
 * they wait and check afterwards that the object and the session are still the same before they
 * change state.
 */
#include "ui/support/PresalesState.h"

#include "common/Detached.h"
#include "ui/composer/DraftStore.h"
#include "ui/net/CoreApi.h"
#include "ui/support/PresalesErrorText.h"
#include "ui/support/PresalesRequestIds.h"
#include "ui/support/SupportClient.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace quolm::ui {

PresalesState::PresalesState(SupportClient &client, DraftStore &drafts, QString accountKey, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_drafts(drafts)
    , m_accountKey(std::move(accountKey)) {
    connect(&m_refreshTimer, &QTimer::timeout, this, &PresalesState::refreshBoth);
    // The messages need no call here: the first conversation the list brings makes setConversation
    // load them.
    runDetached(loadList());
}

PresalesState::~PresalesState() = default;

QString PresalesState::conversationKeyOf(const QString &conversationId) {
    return QStringLiteral("presales:") + conversationId;
}

QString PresalesState::conversationKey() const {
    return m_conversation ? conversationKeyOf(m_conversation->id) : newConversationKey;
}

// Callers note the generation before a request and compare it afterwards, so an answer or failure
// from an earlier session is dropped. They test their QPointer first, because this reads a member.
bool PresalesState::stale(quint64 generation) const {
    return generation != m_client.api().sessionGeneration();
}

void PresalesState::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    if (m_active)
        refreshWhileActive();
    else
        m_refreshTimer.stop();
}

void PresalesState::setWindowActive(bool active) {
    if (active == m_windowActive)
        return;
    m_windowActive = active;
    // The refresh restarts with the window's state, and a window coming
    // back may show messages that can now count as read.
    if (m_active)
        refreshWhileActive();
}

void PresalesState::setFollowBottom(bool follow) {
    m_followBottom = follow;
    runDetached(markReadThroughLast());
}

void PresalesState::liveEvent(const QString &type) {
    if (type.startsWith(QLatin1String("support.")))
        refreshBoth();
}

void PresalesState::setOffline(bool offline) {
    if (offline == m_offline)
        return;
    m_offline = offline;
    Q_EMIT flagsChanged();
    if (!m_offline)
        refreshBoth();
}

namespace {

// What a draft that only names the files says: one line each.
QString fileLines(const QList<AttachmentRecord> &files) {
    QStringList lines;
    for (const AttachmentRecord &record : files)
        lines.append(QStringLiteral("📎 ") + record.name);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void PresalesState::setPendingAttachments(QList<AttachmentRecord> attachments) {
    // The picker reports after each file of a batch: a draft that still
    // names only the files before it names this one too.
    const QString namedBefore = m_pending.isEmpty() ? QString() : fileLines(m_pending);
    m_pending = std::move(attachments);
    // Other files make another message: its retry must not be recognised as
    // the earlier one.
    m_pendingSend.reset();
    Q_EMIT pendingAttachmentsChanged();
    if (m_pending.isEmpty() || m_accountKey.isEmpty())
        return;
    const QString key = conversationKey();
    const QString draft = m_drafts.read(m_accountKey, key).text;
    // If the draft reads "📎 a.pdf" and b.pdf is added, it still equals namedBefore and is
    // rewritten with both lines. Once the user has edited it, it matches neither case and is left
    // alone.
    if (!draft.trimmed().isEmpty() && (namedBefore.isEmpty() || draft != namedBefore))
        return;
    m_drafts.write(m_accountKey, key, fileLines(m_pending));
}

void PresalesState::retry() {
    refreshBoth();
}

void PresalesState::refreshBoth() {
    runDetached(loadList());
    runDetached(loadMessages());
}

void PresalesState::refreshWhileActive() {
    refreshBoth();
    runDetached(markReadThroughLast());
    restartRefresh();
}

void PresalesState::restartRefresh() {
    // Starting a running timer begins its period anew, so the next refresh comes a full period
    // after this one, 12 seconds by default.
    m_refreshTimer.start(m_refreshPeriod);
}

QCoro::Task<> PresalesState::loadList() {
    // Calls during a run only set a flag: three of them cause one further run, not three.
    if (m_listRunning) {
        m_listAgain = true;
        co_return;
    }
    m_listRunning = true;
    const QPointer<PresalesState> self(this);
    do {
        // Cleared before the request, so that a call made while it travels is still seen by the
        // loop condition; clearing it afterwards would lose that call.
        m_listAgain = false;
        auto once = listOnce();
        co_await std::move(once);
        // The object can be destroyed during the wait. The pointer lives in the coroutine's own
        // frame, so it can be asked before any member is touched.
        if (!self)
            co_return;
        if (m_initialLoading) {
            m_initialLoading = false;
            Q_EMIT flagsChanged();
        }
    } while (m_listAgain);
    m_listRunning = false;
}

QCoro::Task<> PresalesState::listOnce() {
    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    const quint64 epoch = m_listEpoch;
    try {
        auto listing = m_client.list();
        const QList<SupportConversation> items = co_await std::move(listing);
        // Asked for at epoch 0, this list is dropped if a send has since made it 1, as it may lack
        // the conversation that send opened. A send that succeeds loads the list again itself.
        if (!self || stale(generation) || epoch != m_listEpoch)
            co_return;
        applyList(items);
    } catch (...) {
        if (self && !stale(generation))
            setErrorKey(PresalesErrorText::keyForCurrentException());
    }
}

void PresalesState::applyList(const QList<SupportConversation> &items) {
    const std::optional<SupportConversation> first =
        items.isEmpty() ? std::nullopt : std::optional<SupportConversation>(items.first());
    // The draft moves before setConversation announces the conversation, because from then on
    // conversationKey names the new place and a reader would look there.
    if (first && !m_conversation)
        moveNewDraftTo(first->id);
    // The known conversation stays current while the list still holds it, even when another comes
    // first. Showing B, a list of A and B keeps B; a list of A and C switches to A, and an empty
    // list leaves none.
    std::optional<SupportConversation> current = first;
    if (m_conversation) {
        const auto same = std::find_if(items.cbegin(), items.cend(), [&](const SupportConversation &item) {
            return item.id == m_conversation->id;
        });
        if (same != items.cend())
            current = *same;
    }
    setConversation(std::move(current));
    int unread = 0;
    for (const SupportConversation &item : items)
        unread += item.unreadCount;
    m_unreadCount = unread;
    Q_EMIT unreadChanged(unread);
    // Only an applied list clears the error; a message load that succeeds leaves it standing.
    setErrorKey(QString());
}

void PresalesState::moveNewDraftTo(const QString &conversationId) {
    if (!m_accountKey.isEmpty())
        m_drafts.migrate(m_accountKey, newConversationKey, conversationKeyOf(conversationId));
}

void PresalesState::setConversation(std::optional<SupportConversation> conversation) {
    const bool idChanged =
        (m_conversation ? m_conversation->id : QString()) != (conversation ? conversation->id : QString()) ||
        m_conversation.has_value() != conversation.has_value();
    // With the same id the loaded messages and both sequence marks stay valid, so only changed
    // details are announced.
    if (!idChanged) {
        if (conversation != m_conversation) {
            m_conversation = std::move(conversation);
            Q_EMIT conversationChanged();
        }
        return;
    }
    m_conversation = std::move(conversation);
    // Sequences count within one conversation. A mark of 50 left from the old one would make
    // markReadThrough refuse the new one's messages up to 50.
    m_highestLoaded = 0;
    m_highestMarked = 0;
    m_followBottom = true;
    m_messages.clear();
    Q_EMIT conversationChanged();
    Q_EMIT messagesChanged();
    // If a load for the old conversation is still running, this only asks for another round; the
    // old answer fails its id check and the next round loads the new conversation.
    if (m_conversation)
        runDetached(loadMessages());
}

QCoro::Task<> PresalesState::loadMessages() {
    if (m_messagesRunning) {
        m_messagesAgain = true;
        co_return;
    }
    m_messagesRunning = true;
    const QPointer<PresalesState> self(this);
    do {
        m_messagesAgain = false;
        auto once = messagesOnce();
        co_await std::move(once);
        if (!self)
            co_return;
    } while (m_messagesAgain);
    m_messagesRunning = false;
}

QCoro::Task<> PresalesState::messagesOnce() {
    if (!m_conversation)
        co_return;
    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    // Copied, because the current conversation can change during the wait and the answer belongs
    // to this one.
    const QString conversationId = m_conversation->id;
    const auto unchanged = [&] {
        return self && !stale(generation) && m_conversation && m_conversation->id == conversationId;
    };
    QList<SupportMessage> arrived;
    try {
        auto loading = m_client.messages(conversationId, m_highestLoaded);
        arrived = co_await std::move(loading);
    } catch (...) {
        if (unchanged())
            setErrorKey(PresalesErrorText::keyForCurrentException());
        co_return;
    }
    if (!unchanged() || arrived.isEmpty())
        co_return;
    // Must come before the marking below, since markReadThrough refuses a sequence above the
    // highest loaded one.
    for (const SupportMessage &message : std::as_const(arrived))
        m_highestLoaded = std::max(m_highestLoaded, message.sequence);
    mergeMessages(arrived);
    auto marking = markReadThrough(arrived.last());
    co_await std::move(marking);
}

void PresalesState::mergeMessages(const QList<SupportMessage> &arrived) {
    // Messages are matched by id, so one that arrives twice replaces its earlier copy instead of
    // showing twice. With 3 and 5 loaded, an answer of 4 and 5 gives 3, 4, 5.
    for (const SupportMessage &message : arrived) {
        const auto same = std::find_if(m_messages.begin(), m_messages.end(),
                                       [&](const SupportMessage &loaded) { return loaded.id == message.id; });
        if (same != m_messages.end())
            *same = message;
        else
            m_messages.append(message);
    }
    std::stable_sort(
        m_messages.begin(), m_messages.end(),
        [](const SupportMessage &a, const SupportMessage &b) { return a.sequence < b.sequence; });
    Q_EMIT messagesChanged();
}

QCoro::Task<> PresalesState::markReadThroughLast() {
    if (m_messages.isEmpty())
        co_return;
    // The list is sorted by sequence, so the last message is the newest.
    auto marking = markReadThrough(m_messages.last());
    co_await std::move(marking);
}

// The message is taken by value, since a reference into the list could dangle once the coroutine
// waits.
QCoro::Task<> PresalesState::markReadThrough(SupportMessage message) {
    if (!m_active || !m_windowActive || !m_followBottom || !m_conversation)
        co_return;
    // With 7 marked and 9 loaded, 8 and 9 pass while 7 and 10 do not. A sent message can sit in
    // the list above the loaded mark until a load reaches it.
    if (message.sequence <= m_highestMarked || message.sequence > m_highestLoaded)
        co_return;
    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    const QString conversationId = m_conversation->id;
    try {
        auto reading = m_client.read(conversationId, message.id);
        co_await std::move(reading);
    } catch (...) {
        // The next refresh tries again; a failed mark shows nothing.
        co_return;
    }
    if (!self || stale(generation) || !m_conversation || m_conversation->id != conversationId)
        co_return;
    // Two marks can be under way at once and finish in either order; the maximum keeps a late,
    // lower one from moving the value back.
    m_highestMarked = std::max(m_highestMarked, message.sequence);
    // The list answers the unread count the mark changed.
    auto listing = loadList();
    co_await std::move(listing);
}

QCoro::Task<> PresalesState::send() {
    if (m_accountKey.isEmpty() || m_sendRunning || m_offline)
        co_return;
    const QString draftKey = conversationKey();
    const DraftRecord draft = m_drafts.read(m_accountKey, draftKey);
    const QString text = draft.text.trimmed();
    if (text.isEmpty())
        co_return;
    m_sendRunning = true;
    setSending(true);
    setSendFailed(false);
    ++m_listEpoch;
    // A retry of "hello" after a failure keeps both request ids; changing it to "hello!" draws two
    // new ones.
    if (!m_pendingSend || m_pendingSend->text != text)
        m_pendingSend = PresalesSendIdentity{text, PresalesRequestIds::next(), PresalesRequestIds::next()};
    // Copied, because a change of the attachments during the wait resets the pending send.
    const PresalesSendIdentity identity = *m_pendingSend;

    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    bool sent = false;
    try {
        auto delivering = deliver(identity, draft.revision, draftKey);
        sent = co_await std::move(delivering);
    } catch (...) {
        if (self && !stale(generation))
            setSendFailed(true);
    }
    if (!self)
        co_return;
    m_sendRunning = false;
    if (stale(generation))
        co_return;
    setSending(false);
    // After a failure the draft is not acknowledged and the identity is kept, so the next send can
    // repeat both.
    if (!sent)
        co_return;
    auto messages = loadMessages();
    co_await std::move(messages);
    if (!self)
        co_return;
    auto listing = loadList();
    co_await std::move(listing);
}

QCoro::Task<bool> PresalesState::deliver(PresalesSendIdentity identity, qint64 revision, QString draftKey) {
    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    // If an earlier attempt created the conversation and only the message failed, the retry skips
    // this step and sends into the existing one.
    if (!m_conversation) {
        auto creating = m_client.create(identity.creationRequestId);
        SupportConversation created = co_await std::move(creating);
        if (!self || stale(generation))
            co_return false;
        const QString target = conversationKeyOf(created.id);
        // The key changes only when the draft really moved; otherwise the acknowledgement below
        // must still reach it under the old key.
        if (m_drafts.migrate(m_accountKey, newConversationKey, target))
            draftKey = target;
        setConversation(std::move(created));
    }
    const QString conversationId = m_conversation->id;
    auto sending = m_client.send(conversationId,
                                 SupportOutgoingMessage(identity.text, identity.sendRequestId, m_pending));
    const std::optional<SupportMessage> stored = co_await std::move(sending);
    if (!self || stale(generation))
        co_return false;
    // Text typed while the message travelled is a new draft and stays.
    m_drafts.acknowledge(m_accountKey, draftKey, revision);
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        Q_EMIT pendingAttachmentsChanged();
    }
    // Without this, sending the same text again on purpose would carry the old ids and count as a
    // repeat.
    m_pendingSend.reset();
    m_followBottom = true;
    if (stored && m_conversation && m_conversation->id == conversationId) {
        // A message load running beside the send may already have brought this message.
        const bool loaded =
            std::any_of(m_messages.cbegin(), m_messages.cend(),
                        [&](const SupportMessage &message) { return message.id == stored->id; });
        // The highest loaded sequence is left as it is: with 7 loaded and this message stored as
        // 9, the next load still asks from 7, so an 8 from the other side is not skipped.
        if (!loaded)
            mergeMessages({*stored});
    }
    co_return true;
}

QCoro::Task<> PresalesState::createConversation() {
    if (m_accountKey.isEmpty() || m_sending || m_creating || m_conversation)
        co_return;
    m_creating = true;
    setSendFailed(false);
    const QPointer<PresalesState> self(this);
    const quint64 generation = m_client.api().sessionGeneration();
    std::optional<SupportConversation> created;
    try {
        auto creating = m_client.create(PresalesRequestIds::next());
        created = co_await std::move(creating);
    } catch (...) {
        if (self && !stale(generation))
            setSendFailed(true);
    }
    if (!self)
        co_return;
    // Released before the session check, so a creation that ends in another session does not block
    // later ones.
    m_creating = false;
    if (!created || stale(generation))
        co_return;
    // The draft follows the conversation here as on a send's creation.
    moveNewDraftTo(created->id);
    setConversation(std::move(created));
}

void PresalesState::setErrorKey(const QString &key) {
    // A failure that lasts sets the same key at every refresh; only the first time is announced.
    if (key == m_errorKey)
        return;
    m_errorKey = key;
    Q_EMIT errorChanged();
}

void PresalesState::setSending(bool sending) {
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT flagsChanged();
}

void PresalesState::setSendFailed(bool failed) {
    if (failed == m_sendFailed)
        return;
    m_sendFailed = failed;
    Q_EMIT flagsChanged();
}

} // namespace quolm::ui
