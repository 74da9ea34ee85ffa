#include "ui/net/NetworkReachability.h"

#include <QNetworkInformation>

namespace quolm::ui {
namespace {

bool reachable(QNetworkInformation::Reachability reachability) {
    // Unknown is no verdict; a local or site network may still reach the
    // server (a LAN deployment).
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

NetworkReachability::NetworkReachability(QObject *parent)
    : QObject(parent) {}

void NetworkReachability::followSystem() {
    if (m_following)
        return;
    m_following = true;
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation *information = QNetworkInformation::instance();
    if (!information)
        return;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) { report(reachable(reachability)); });
    report(reachable(information->reachability()));
}

void NetworkReachability::report(bool online) {
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT onlineChanged(online);
}

} // namespace quolm::ui
