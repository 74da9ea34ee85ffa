#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWebSocket>

namespace quolm::test {

// One client end of the live channel, recording every text message it
// receives as a JSON object.
class LiveSocket final {
public:
    LiveSocket();
    LiveSocket(const LiveSocket &) = delete;
    LiveSocket &operator=(const LiveSocket &) = delete;

    QWebSocket socket;
    QList<QJsonObject> messages;
    // Set once the socket has been disconnected, by either end.
    bool closed = false;

    bool open() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // The received messages whose "type" is type, oldest first.
    QList<QJsonObject> of(const QString &type) const;
    int count(const QString &type) const { return int(of(type).size()); }
    bool received(const QString &type) const { return count(type) > 0; }
};

} // namespace quolm::test
