#include "support/TcpRelay.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace quolm::test {

TcpRelay::TcpRelay(quint16 serverPort, QObject *parent)
    : QObject(parent)
    , m_serverPort(serverPort)
    , m_tcp(new QTcpServer(this)) {
    connect(m_tcp, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

TcpRelay::~TcpRelay() {
    // The sockets close as they go and must not call back into a link
    // already gone.
    for (Link *link : std::as_const(m_links)) {
        link->client->disconnect(this);
        link->server->disconnect(this);
    }
    qDeleteAll(m_links);
}

bool TcpRelay::listen() {
    return m_tcp->listen(QHostAddress::LocalHost, 0);
}

QUrl TcpRelay::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_tcp->serverPort()));
}

void TcpRelay::stallOpenConnections() {
    for (Link *link : std::as_const(m_links))
        link->stalled = true;
}

void TcpRelay::accept() {
    while (QTcpSocket *client = m_tcp->nextPendingConnection()) {
        ++m_accepted;
        auto *link = new Link;
        link->client = client;
        client->setParent(this);
        link->server = new QTcpSocket(this);
        m_links.append(link);
        // Written before the server side is connected, the bytes wait in the
        // socket's buffer and leave once it is.
        connect(client, &QTcpSocket::readyRead, this,
                [this, link] { carry(link, link->client, link->server); });
        connect(link->server, &QTcpSocket::readyRead, this,
                [this, link] { carry(link, link->server, link->client); });
        connect(client, &QTcpSocket::disconnected, this, [this, link] { closeBoth(link); });
        connect(link->server, &QTcpSocket::disconnected, this, [this, link] { closeBoth(link); });
        link->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
        carry(link, client, link->server);
    }
}

void TcpRelay::carry(Link *link, QTcpSocket *from, QTcpSocket *to) {
    const QByteArray bytes = from->readAll();
    if (!link->stalled && !bytes.isEmpty())
        to->write(bytes);
}

void TcpRelay::closeBoth(Link *link) {
    // A stalled link carries no close either: each end goes on believing the
    // other is there.
    if (link->stalled)
        return;
    link->client->disconnectFromHost();
    link->server->disconnectFromHost();
}

} // namespace quolm::test
