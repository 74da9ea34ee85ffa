#pragma once

#include <QHttpServerResponse>
#include <QJsonObject>
#include <QString>

QT_BEGIN_NAMESPACE
class QHttpServerRequest;
QT_END_NAMESPACE

namespace quolm::devserver {

class OrderBook;
class RealtimeHub;

// The /dev/ levers that change what an order is made of, served through
// DevControlRoutes' table: its team replaced, its progress moved, and a new
// order placed behind a signed-in client's back. Every change but the new
// order reaches the owner's live sockets, as the service's own would.
class DevOrderControls final {
public:
    static constexpr int maxTeamSize = 10;
    // The package a new order gets when the request names none.
    static const QString defaultPackageName;

    DevOrderControls(OrderBook &orders, RealtimeHub &realtime);

    // POST /dev/orders/team
    QHttpServerResponse setTeam(const QHttpServerRequest &request);
    // POST /dev/orders/progress
    QHttpServerResponse setProgress(const QHttpServerRequest &request);
    // POST /dev/orders/create
    QHttpServerResponse create(const QHttpServerRequest &request);

    // Publishes eventType for the changed order to its owner's sockets and
    // answers {"ok", "order", "event": {"id", "delivered"}}.
    QHttpServerResponse published(const QJsonObject &order, const QString &eventType);

private:
    OrderBook &m_orders;
    RealtimeHub &m_realtime;
};

} // namespace quolm::devserver
