#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace quolm::ui {

// The per-run session store: string keys and values that live in memory only
// and are gone when the process ends. Nothing here ever reaches the disk.
class SessionStore {
public:
    // The store of this process.
    static SessionStore &processStore();

    std::optional<QString> item(const QString &key) const;
    void setItem(const QString &key, const QString &value);
    void removeItem(const QString &key);

private:
    QHash<QString, QString> m_items;
};

} // namespace quolm::ui
