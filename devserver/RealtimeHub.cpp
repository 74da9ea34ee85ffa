/*
 * Trades short-lived tickets for WebSocket connections and fans JSON events out to them.
 * issueTicket() stores a ticket under its digest, accept() spends it through redeem() and lists
 * the socket with its account, and publish() walks that list. A socket leaves the list through
 * forget() when it disconnects, or through dropAll() before it is closed.
 */
#include "RealtimeHub.h"

#include "common/Clock.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace quolm::devserver {

namespace {

// A client that never uses its tickets must not grow the table without end.
constexpr int maxTickets = 1000;

QByteArray digest(const QString &ticket) {
    return QCryptographicHash::hash(ticket.toUtf8(), QCryptographicHash::Sha256);
}

// The size is in 32-bit words because fillRange() counts those: 2 words make 16 hex digits, 8
// words make 43 Base64 characters without padding.
QByteArray randomBytes(int words) {
    QByteArray bytes(words * int(sizeof(quint32)), Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), words);
    return bytes;
}

} // namespace

RealtimeHub::RealtimeHub(QObject *parent)
    : QObject(parent)
    , m_clock(&SystemClock::instance())
    , m_eventIdPrefix(QStringLiteral("evt_") + QString::fromLatin1(randomBytes(2).toHex()) +
                      QLatin1Char('_')) {}

RealtimeHub::~RealtimeHub() = default;

QString RealtimeHub::issueTicket(const QString &accountId) {
    // Expired tickets go first, so a live one is given up just when the table is still full. The
    // one evicted is whichever the hash yields first, not the oldest.
    pruneTickets();
    if (m_tickets.size() >= maxTickets)
        m_tickets.erase(m_tickets.begin());
    const QString ticket =
        QStringLiteral("rtk_") + QString::fromLatin1(randomBytes(8).toBase64(QByteArray::Base64UrlEncoding |
                                                                             QByteArray::OmitTrailingEquals));
    m_tickets.insert(digest(ticket), Ticket{accountId, m_clock->nowMs() + m_ticketLifetimeMs});
    ++m_ticketsIssued;
    return ticket;
}

void RealtimeHub::pruneTickets() {
    const qint64 now = m_clock->nowMs();
    // A ticket is dead from the very millisecond of its expiry; redeem() and ticketsUnused() draw
    // the line at the same point.
    m_tickets.removeIf([now](const auto &entry) { return entry.value().expiresAtMs <= now; });
}

int RealtimeHub::ticketsUnused() const {
    const qint64 now = m_clock->nowMs();
    return int(std::count_if(m_tickets.cbegin(), m_tickets.cend(),
                             [now](const Ticket &ticket) { return ticket.expiresAtMs > now; }));
}

std::optional<QString> RealtimeHub::redeem(const QString &ticket) {
    if (ticket.isEmpty())
        return std::nullopt;
    const auto it = m_tickets.constFind(digest(ticket));
    if (it == m_tickets.cend())
        return std::nullopt;
    // Copied because erase() invalidates the iterator. The entry goes before the expiry check, so
    // a late ticket is used up as well.
    const Ticket found = *it;
    m_tickets.erase(it);
    if (found.expiresAtMs <= m_clock->nowMs())
        return std::nullopt;
    return found.accountId;
}

void RealtimeHub::accept(std::unique_ptr<QWebSocket> owned) {
    if (!owned)
        return;
    QWebSocket *socket = owned.release();
    // The hub becomes the owner. The disconnect handler below is connected before the ticket is
    // checked, so a refused socket is deleted too; forget() simply finds nothing to remove for it.
    socket->setParent(this);
    // Whoever ends the connection, the socket goes once it is closed.
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        forget(socket);
        socket->deleteLater();
    });

    const QString ticket =
        QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded);
    const std::optional<QString> accountId = redeem(ticket);
    if (!accountId) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("ticket refused"));
        return;
    }
    m_connections.append(Connection{socket, *accountId});
    send(socket,
         {{QStringLiteral("type"), QStringLiteral("realtime.ready")}, {QStringLiteral("id"), nextEventId()}});
}

void RealtimeHub::forget(QWebSocket *socket) {
    m_connections.removeIf([socket](const Connection &connection) { return connection.socket == socket; });
}

QString RealtimeHub::nextEventId() {
    return m_eventIdPrefix + QString::number(m_nextEvent++);
}

void RealtimeHub::send(QWebSocket *socket, const QJsonObject &message) {
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

RealtimeHub::Delivery RealtimeHub::publish(const std::optional<QString> &accountId, QJsonObject event) {
    if (!event.contains(QLatin1String("id")))
        event.insert(QStringLiteral("id"), nextEventId());
    // An id the caller put in the event is kept and reported back unchanged.
    Delivery delivery{event.value(QLatin1String("id")), 0};
    for (const Connection &connection : std::as_const(m_connections)) {
        if (accountId && connection.accountId != *accountId)
            continue;
        send(connection.socket, event);
        ++delivery.sockets;
    }
    return delivery;
}

int RealtimeHub::dropAll() {
    // Forgotten before closing: a socket in its closing handshake is no
    // longer open, and counting it would tell a test a dropped socket lives.
    const QList<Connection> open = std::exchange(m_connections, {});
    // The loop runs over the local list, so a disconnect that calls forget() in the meantime
    // cannot disturb it.
    for (const Connection &connection : open)
        connection.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("dropped"));
    return int(open.size());
}

void RealtimeHub::reset() {
    dropAll();
    // The event counter is left running, so a reset does not make ids repeat.
    m_tickets.clear();
    m_ticketsIssued = 0;
}

QHash<QString, int> RealtimeHub::openSocketsByAccount() const {
    QHash<QString, int> counts;
    for (const Connection &connection : m_connections)
        ++counts[connection.accountId];
    return counts;
}

} // namespace quolm::devserver
