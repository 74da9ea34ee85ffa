/*
 * Serves scripted answers from the event loop, driven by socket signals. accept() gives each
 * connection a buffer in m_pending; readRequest() fills it until the head and declared body are
 * complete, records the request and asks the handler. answer() then writes, holds back or
 * withholds the reply, and sendEndless() keeps refilling a reply without end. A connection missing
 * from m_pending has had its request taken.
 */
#include "support/ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace quolm::test {

namespace {

// Both the largest piece of a chunked body and the unsent amount at which sendEndless() pauses.
constexpr qsizetype chunkBytes = 64 * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

// Drops the query: "/orders?page=2" gives "/orders".
QString ScriptedHttpServer::Request::path() const {
    return QUrl(QString::fromLatin1(target)).path();
}

QUrlQuery ScriptedHttpServer::Request::query() const {
    return QUrlQuery(QUrl(QString::fromLatin1(target)));
}

std::optional<QByteArray> ScriptedHttpServer::Request::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
    , m_tcp(new QTcpServer(this)) {
    connect(m_tcp, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

bool ScriptedHttpServer::listen() {
    return m_tcp->listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHttpServer::baseUrl() const {
    // Meaningful only after listen(), as the port is 0 until then.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_tcp->serverPort()));
}

void ScriptedHttpServer::accept() {
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        socket->setParent(this);
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The buffer goes along with the socket, so no key is left pointing to a deleted one.
            // Deletion is deferred because the socket is still emitting this signal.
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs again whenever bytes arrive, since a request may come in several pieces; until it is
// complete, the buffer just grows.
void ScriptedHttpServer::readRequest(QTcpSocket *socket) {
    auto pending = m_pending.find(socket);
    if (pending == m_pending.end())
        return; // already answered; anything more is ignored
    pending->append(socket->readAll());
    const qsizetype headEnd = pending->indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;

    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes
    // below.
    const QList<QByteArray> lines = pending->left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A body with a declared length is read whole before the answer.
    const qsizetype bodyLength = request.header("Content-Length").value_or("0").toLongLong();
    // With the head ending at 40 and a length of 10, 54 bytes are needed: 40, the 4 of the blank
    // line, and 10.
    if (pending->size() < headEnd + 4 + bodyLength)
        return;
    request.body = pending->mid(headEnd + 4, bodyLength);
    // Removed before answering, so later bytes on this connection cannot start a second request.
    m_pending.erase(pending);
    m_requests.append(request);

    Answer scripted;
    scripted.status = 404;
    if (m_handler)
        scripted = m_handler(request);
    answer(socket, scripted);
}

int ScriptedHttpServer::releaseHeld() {
    int sent = 0;
    // The list is emptied first, so an answer held from now on waits for the next release.
    const auto held = std::exchange(m_held, {});
    for (const auto &[socket, scripted] : held) {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        Answer now = scripted;
        // Otherwise answer() would put it straight back on the held list.
        now.held = false;
        answer(socket, now);
        ++sent;
    }
    return sent;
}

void ScriptedHttpServer::answer(QTcpSocket *socket, const Answer &answer) {
    // Checked before held, so a silent answer is never queued for release.
    if (answer.silent)
        return;
    if (answer.held) {
        m_held.append({QPointer<QTcpSocket>(socket), answer});
        return;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) +
                      "\r\nConnection: close\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    switch (answer.framing) {
    case Framing::ContentLength:
        // A body of 5 bytes with a declared length of 100 leaves the client waiting for 95 that
        // never come.
        head += "Content-Length: " + QByteArray::number(answer.declaredLength.value_or(answer.body.size())) +
                "\r\n";
        break;
    case Framing::Chunked:
        head += "Transfer-Encoding: chunked\r\n";
        break;
    case Framing::CloseDelimited:
        break;
    }
    head += "\r\n";
    socket->write(head);
    if (answer.silentAfterHead)
        return;
    if (answer.endless) {
        const QByteArray piece = answer.body.isEmpty() ? QByteArray(chunkBytes, 'x') : answer.body;
        const QByteArray framed = answer.framing == Framing::Chunked
                                      ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                                      : piece;
        // Each time written bytes leave the buffer, more are queued; the direct call below queues
        // the first pieces.
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, socket, framed] { sendEndless(socket, framed); });
        sendEndless(socket, framed);
        return;
    }

    if (answer.framing == Framing::Chunked) {
        // A body of 150000 bytes goes out as chunks of 65536, 65536 and 18928, with sizes in
        // hexadecimal: 10000, 10000 and 49f0. An empty body sends only the closing chunk.
        for (qsizetype at = 0; at < answer.body.size(); at += chunkBytes) {
            const QByteArray chunk = answer.body.mid(at, chunkBytes);
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        }
        if (answer.unfinished)
            return;
        socket->write("0\r\n\r\n");
    } else {
        socket->write(answer.body);
        if (answer.unfinished)
            return;
    }
    // Closes only after the queued bytes have been written, so the answer is not cut off.
    socket->disconnectFromHost();
}

void ScriptedHttpServer::sendEndless(QTcpSocket *socket, const QByteArray &piece) {
    // A little ahead of the client only: what it never reads is never sent.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunkBytes) {
        // The count runs across all endless answers of this server. It is checked before a piece
        // is written, so the last piece may carry it past the limit.
        if (m_endlessBytes >= endlessLimitBytes) {
            socket->disconnectFromHost();
            return;
        }
        socket->write(piece);
        m_endlessBytes += piece.size();
    }
}

} // namespace quolm::test
