#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace quolm::devserver {

// Wrong tries per key (a username, an account) within a sliding window: once
// a key has `max` of them inside the last `windowMs`, it is limited until the
// oldest leave the window.
class FailureWindow final {
public:
    FailureWindow(int max, qint64 windowMs)
        : m_max(max)
        , m_windowMs(windowMs) {}

    // Forgets the tries that have left the window first.
    bool limited(const QString &key, qint64 nowMs);
    void record(const QString &key, qint64 nowMs) { m_failures[key].append(nowMs); }
    void clear() { m_failures.clear(); }

private:
    int m_max;
    qint64 m_windowMs;
    QHash<QString, QList<qint64>> m_failures;
};

} // namespace quolm::devserver
