#include "ui/core/SessionStore.h"

namespace quolm::ui {

SessionStore &SessionStore::processStore() {
    static SessionStore store;
    return store;
}

std::optional<QString> SessionStore::item(const QString &key) const {
    const auto found = m_items.constFind(key);
    if (found == m_items.constEnd())
        return std::nullopt;
    return *found;
}

void SessionStore::setItem(const QString &key, const QString &value) {
    m_items.insert(key, value);
}

void SessionStore::removeItem(const QString &key) {
    m_items.remove(key);
}

} // namespace quolm::ui
