/*
 * Holds drafts in a memory cache in front of the draft files. The account and conversation keys
 * are first joined into one storage key, which indexes the cache and the pending set and names the
 * file. Typing only marks its key as pending and leaves the disk to the timer, while acknowledging
 * and moving a draft persist directly. Where a change is announced, the cache already holds it, so
 * a listener that reads back gets the new text.
 */
#include "ui/composer/DraftStore.h"

#include <QUrl>

#include <vector>

namespace quolm::ui {
namespace {

// As JavaScript's encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ *
// ' ( ) is percent-encoded as UTF-8. Percent-encoding never leaves a ":",
// so the first ":" after the prefix ends the account part.
QString uriComponent(const QString &text) {
    // Qt already leaves letters, digits and - . _ ~ alone; the second argument adds the remaining
    // exceptions. The result is plain ASCII, so Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}

} // namespace

DraftStore::DraftStore(QString folder, QObject *parent)
    : QObject(parent)
    , m_files(std::move(folder)) {
    m_writeTimer.setSingleShot(true);
    connect(&m_writeTimer, &QTimer::timeout, this, &DraftStore::flush);
}

// Runs while the cache and the file layer still exist; members are destroyed only after this body.
DraftStore::~DraftStore() {
    flush();
}

std::optional<QString> DraftStore::storageKey(const QString &accountKey, const QString &conversationKey) {
    if (accountKey.isEmpty() || conversationKey.isEmpty())
        return std::nullopt;
    // Encoding both parts keeps pairs apart: account "a:b" with conversation "c" ends in
    // "a%3Ab:c", while account "a" with "b:c" ends in "a:b%3Ac".
    return keyPrefix + uriComponent(accountKey) + QLatin1Char(':') + uriComponent(conversationKey);
}

// A draft without a file is cached as the empty record, so the disk is asked once per key until
// the entry leaves the cache.
DraftRecord DraftStore::cached(const QString &accountKey, const QString &storageKey) {
    const auto found = m_cache.constFind(storageKey);
    if (found != m_cache.constEnd())
        return found->record;
    DraftRecord record = m_files.read(accountKey, storageKey);
    m_cache.insert(storageKey, Entry{accountKey, record});
    return record;
}

void DraftStore::put(const QString &accountKey, const QString &storageKey, DraftRecord record) {
    m_cache.insert(storageKey, Entry{accountKey, std::move(record)});
}

DraftRecord DraftStore::read(const QString &accountKey, const QString &conversationKey) {
    const auto key = storageKey(accountKey, conversationKey);
    if (!key)
        return {};
    return cached(accountKey, *key);
}

DraftRecord DraftStore::write(const QString &accountKey, const QString &conversationKey,
                              const QString &text) {
    const auto key = storageKey(accountKey, conversationKey);
    if (!key)
        return {};
    // The revision counts writes, not differences: at revision 4, writing the same text again
    // still gives 5.
    const DraftRecord next{text, cached(accountKey, *key).revision + 1};
    put(accountKey, *key, next);
    m_pending.insert(*key);
    // A ceiling, not a debounce: typing that goes on does not postpone the
    // write the first change scheduled.
    if (!m_writeTimer.isActive())
        m_writeTimer.start(m_writeCeiling);
    notify();
    return next;
}

bool DraftStore::acknowledge(const QString &accountKey, const QString &conversationKey, qint64 revision) {
    const auto key = storageKey(accountKey, conversationKey);
    if (!key || cached(accountKey, *key).revision != revision)
        return false;
    // Moving the revision on makes a repeated acknowledge fail: a send of revision 5 leaves an
    // empty draft at 6, and a second call with 5 answers false. The empty text makes persist
    // remove the file.
    put(accountKey, *key, DraftRecord{QString(), revision + 1});
    persist(*key);
    notify();
    return true;
}

bool DraftStore::migrate(const QString &accountKey, const QString &fromConversation,
                         const QString &toConversation) {
    if (fromConversation == toConversation)
        return false;
    const auto from = storageKey(accountKey, fromConversation);
    const auto to = storageKey(accountKey, toConversation);
    if (!from || !to)
        return false;
    const DraftRecord source = cached(accountKey, *from);
    if (source.text.isEmpty() || !cached(accountKey, *to).text.isEmpty())
        return false;
    // The target takes the revision over unchanged, so a send that read revision 3 before the move
    // can still be acknowledged under the new key. The source goes on to 4, and acknowledging 3
    // there changes nothing.
    put(accountKey, *to, source);
    put(accountKey, *from, DraftRecord{QString(), source.revision + 1});
    // The target first: a crash between the two leaves the text in both
    // places rather than in neither.
    persist(*to);
    persist(*from);
    notify();
    return true;
}

void DraftStore::clearAccount(const QString &accountKey) {
    if (accountKey.isEmpty())
        return;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (it->accountKey == accountKey) {
            // Has to come before the erase, which invalidates the iterator the key is read from.
            m_pending.remove(it.key());
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
    // Works on the folder, so drafts that were never read into the cache go as well.
    m_files.removeAccount(accountKey);
    notify();
}

void DraftStore::hideAccount(const QString &accountKey) {
    if (accountKey.isEmpty())
        return;
    // Iterates over a copy because persist changes m_pending. A key without a cache entry yields
    // an empty account key, which cannot match the non-empty one asked for.
    const QSet<QString> pending = m_pending;
    for (const QString &key : pending) {
        if (m_cache.value(key).accountKey == accountKey)
            persist(key);
    }
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // A key still pending here was refused by the disk, and its cache entry is the only place
        // that holds the latest text.
        if (it->accountKey == accountKey && !m_pending.contains(it.key()))
            it = m_cache.erase(it);
        else
            ++it;
    }
}

// Stopping the timer first lets the next write schedule a fresh ceiling. Refused drafts stay in
// m_pending, and the timer stays stopped until that write.
void DraftStore::flush() {
    m_writeTimer.stop();
    const QSet<QString> pending = m_pending;
    for (const QString &key : pending)
        persist(key);
}

void DraftStore::persist(const QString &storageKey) {
    const auto found = m_cache.constFind(storageKey);
    if (found == m_cache.constEnd()) {
        m_pending.remove(storageKey);
        return;
    }
    // The insert on failure matters for acknowledge and migrate, which come here with keys that
    // may not have been pending.
    if (m_files.store(found->accountKey, storageKey, found->record))
        m_pending.remove(storageKey);
    else
        m_pending.insert(storageKey);
}

DraftStore::Unsubscribe DraftStore::subscribe(Listener listener) {
    // Ids only grow and the map is ordered by them, so listeners are called in the order they
    // subscribed.
    const quint64 id = ++m_lastListener;
    m_listeners->emplace(id, std::move(listener));
    // The weak pointer lets the returned function outlive the store: once the list is gone,
    // calling it does nothing.
    return [weak = std::weak_ptr<Listeners>(m_listeners), id] {
        if (const auto listeners = weak.lock())
            listeners->erase(id);
    };
}

void DraftStore::notify() {
    // A listener may unsubscribe others (they are then skipped), subscribe
    // new ones (they hear the next change) or even end the store.
    const std::shared_ptr<Listeners> listeners = m_listeners;
    std::vector<quint64> ids;
    ids.reserve(listeners->size());
    for (const auto &[id, listener] : *listeners)
        ids.push_back(id);
    // From here on only the local list and ids are used, no members, because a handler may destroy
    // the store.
    Q_EMIT changed();
    for (const quint64 id : ids) {
        const auto found = listeners->find(id);
        if (found == listeners->end())
            continue;
        // Called through a copy, since a listener that unsubscribes itself erases the stored
        // function while it is still running.
        const Listener listener = found->second;
        listener();
    }
}

} // namespace quolm::ui
