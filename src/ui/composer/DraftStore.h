#pragma once

#include "ui/composer/DraftFiles.h"
#include "ui/composer/DraftRecord.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quolm::ui {

// What the customer typed but has not sent, per account and conversation, on
// this device. One store serves the whole UI layer; reads and writes are
// synchronous and every change reaches every listener at once, so every
// composer bound to a conversation shows the same text.
//
// A draft must survive a crash or a power loss, not only a clean exit, so
// each one is its own file (see DraftFiles). Typing changes the cache and
// the listeners at once and reaches the disk at most one write ceiling later,
// however long the typing goes on; sends, moves and an account's removal
// reach it at once. A write the disk refuses leaves the draft in memory and
// is tried again with the next change.
class DraftStore final : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void()>;
    // Safe to call more than once, and after the store is gone.
    using Unsubscribe = std::function<void()>;

    static inline const QString keyPrefix = QStringLiteral("quolm-gaming:chat-draft:v2:");
    static constexpr std::chrono::milliseconds defaultWriteCeiling{1000};

    // folder: where the drafts live (the app data folder's "drafts").
    explicit DraftStore(QString folder, QObject *parent = nullptr);
    // Writes what is pending: a clean exit loses nothing.
    ~DraftStore() override;

    // keyPrefix + the URI-component encoded account key + ":" + the encoded
    // conversation key; none when either key is empty.
    static std::optional<QString> storageKey(const QString &accountKey, const QString &conversationKey);

    // The empty record without a storage key; else the cached record, read
    // from disk the first time.
    DraftRecord read(const QString &accountKey, const QString &conversationKey);
    // Stores text with the next revision; without a storage key nothing is
    // stored and the empty record comes back.
    DraftRecord write(const QString &accountKey, const QString &conversationKey, const QString &text);
    // A send of `revision` went through: the draft empties, unless it was
    // edited since (then nothing changes and the answer is false).
    bool acknowledge(const QString &accountKey, const QString &conversationKey, qint64 revision);
    // Moves a draft to another conversation key (a conversation that got its
    // id). False, changing nothing, when the keys are equal, the source is
    // empty or the target holds text.
    bool migrate(const QString &accountKey, const QString &fromConversation, const QString &toConversation);
    // The customer left the account: its drafts go from memory and disk.
    // Its pending writes are dropped first, so no late write brings one back.
    void clearAccount(const QString &accountKey);
    // The account's session ended without the customer choosing it: its
    // pending changes are written, then its drafts leave memory. The files
    // stay, so the same account signing in again reads them back. A draft
    // the disk refuses stays in memory.
    void hideAccount(const QString &accountKey);
    // Writes every pending change now.
    void flush();

    Unsubscribe subscribe(Listener listener);

    std::chrono::milliseconds writeCeiling() const { return m_writeCeiling; }
    void setWriteCeiling(std::chrono::milliseconds ceiling) { m_writeCeiling = ceiling; }
    const QString &folder() const { return m_files.folder(); }

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        QString accountKey;
        DraftRecord record;
    };
    using Listeners = std::map<quint64, Listener>;

    DraftRecord cached(const QString &accountKey, const QString &storageKey);
    void put(const QString &accountKey, const QString &storageKey, DraftRecord record);
    // Writes one draft now; a refused write stays pending.
    void persist(const QString &storageKey);
    void notify();

    DraftFiles m_files;
    QHash<QString, Entry> m_cache;
    // Storage keys whose cached record the disk does not hold yet.
    QSet<QString> m_pending;
    QTimer m_writeTimer;
    std::chrono::milliseconds m_writeCeiling = defaultWriteCeiling;
    std::shared_ptr<Listeners> m_listeners = std::make_shared<Listeners>();
    quint64 m_lastListener = 0;
};

} // namespace quolm::ui
