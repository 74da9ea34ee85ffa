/*
 * Records what a WebSocket receives: each text message is parsed and appended to messages in order
 * of arrival, of() picks out one type, and closed turns true on disconnection.
 */
#include "LiveSocket.h"

#include <QJsonDocument>
#include <QNetworkProxy>

namespace quolm::test {

LiveSocket::LiveSocket() {
    socket.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
        // Text that is not a JSON object is kept as an empty object.
        messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] { closed = true; });
}

QList<QJsonObject> LiveSocket::of(const QString &type) const {
    QList<QJsonObject> found;
    for (const QJsonObject &message : messages) {
        if (message[QLatin1String("type")].toString() == type)
            found.append(message);
    }
    return found;
}

} // namespace quolm::test
