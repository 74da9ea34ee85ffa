#pragma once

#include <QObject>

namespace quolm::ui {

// Whether this machine has a network, as the system reports it. A system
// that reports nothing (no backend for it) counts as online: the requests
// themselves then say whether the server can be reached. Tests report the
// state themselves instead of following the system.
class NetworkReachability final : public QObject {
    Q_OBJECT
public:
    explicit NetworkReachability(QObject *parent = nullptr);

    bool online() const { return m_online; }
    // Starts following the system's reports; the first one may come at once.
    void followSystem();
    // What the system (or a test) says now; a change is reported once.
    void report(bool online);

Q_SIGNALS:
    void onlineChanged(bool online);

private:
    bool m_online = true;
    bool m_following = false;
};

} // namespace quolm::ui
