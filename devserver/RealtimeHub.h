#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

QT_BEGIN_NAMESPACE
class QWebSocket;
QT_END_NAMESPACE

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// The core API's live-update channel: it hands out single-use socket tickets
// to signed-in accounts, admits the sockets that present them, and sends
// every event to the open sockets of the account it concerns. Whatever
// changes state a signed-in client cares about publishes its event here.
class RealtimeHub final : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 defaultTicketLifetimeMs = 30'000;

    explicit RealtimeHub(QObject *parent = nullptr);
    ~RealtimeHub() override;

    void setClock(const Clock &clock) { m_clock = &clock; }
    // How long a ticket may wait for its socket.
    void setTicketLifetimeMs(qint64 ms) { m_ticketLifetimeMs = ms; }

    // A new ticket for accountId. Kept only as a SHA-256 digest.
    QString issueTicket(const QString &accountId);

    // A socket that finished its handshake. With a live ticket in its query
    // it joins the ticket's account and gets "realtime.ready" at once;
    // otherwise it is closed as a policy violation.
    void accept(std::unique_ptr<QWebSocket> socket);

    struct Delivery {
        QJsonValue id;
        int sockets = 0;
    };
    // Sends event to every open socket of accountId, or of every account
    // when there is none. An event without an "id" gets a new one.
    Delivery publish(const std::optional<QString> &accountId, QJsonObject event);

    // Closes every open socket from the server's side; answers how many.
    int dropAll();
    // Drops every socket and forgets every ticket.
    void reset();

    int openSockets() const { return int(m_connections.size()); }
    QHash<QString, int> openSocketsByAccount() const;
    int ticketsIssued() const { return m_ticketsIssued; }
    int ticketsUnused() const;

private:
    struct Ticket {
        QString accountId;
        qint64 expiresAtMs = 0;
    };
    struct Connection {
        QWebSocket *socket = nullptr;
        QString accountId;
    };

    // The account a live ticket belongs to; the ticket is spent either way.
    std::optional<QString> redeem(const QString &ticket);
    void pruneTickets();
    void forget(QWebSocket *socket);
    QString nextEventId();
    static void send(QWebSocket *socket, const QJsonObject &message);

    const Clock *m_clock;
    qint64 m_ticketLifetimeMs = defaultTicketLifetimeMs;
    QHash<QByteArray, Ticket> m_tickets; // by digest
    int m_ticketsIssued = 0;
    QList<Connection> m_connections;
    // A prefix new with every hub, so ids stay distinct across restarts too.
    QString m_eventIdPrefix;
    quint64 m_nextEvent = 1;
};

} // namespace quolm::devserver
