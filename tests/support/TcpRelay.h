#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

namespace quolm::test {

// A loopback TCP relay in front of another loopback server: every connection
// made to it is carried through to the server byte for byte. Stalling turns
// the connections open at that moment into the half-open kind a sleeping
// laptop or a changed network leaves behind: both ends stay open, and nothing
// more passes in either direction, a close included. Connections made later
// are carried as before.
class TcpRelay final : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(quint16 serverPort, QObject *parent = nullptr);
    ~TcpRelay() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    QUrl baseUrl() const;

    void stallOpenConnections();
    // Connections accepted so far.
    int connectionCount() const { return m_accepted; }

private:
    struct Link {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        bool stalled = false;
    };

    void accept();
    void carry(Link *link, QTcpSocket *from, QTcpSocket *to);
    void closeBoth(Link *link);

    quint16 m_serverPort;
    QTcpServer *m_tcp;
    QList<Link *> m_links;
    int m_accepted = 0;
};

} // namespace quolm::test
