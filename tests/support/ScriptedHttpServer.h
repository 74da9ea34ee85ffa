#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

QT_BEGIN_NAMESPACE
class QTcpServer;
class QTcpSocket;
QT_END_NAMESPACE

namespace quolm::test {

// A loopback HTTP/1.1 server whose answers a test writes byte by byte,
// including the faults a well-behaved server never produces: a lying
// Content-Length, a body without any declared length, a connection that
// closes early, or no answer at all. Every connection serves one request and
// is closed after the answer.
class ScriptedHttpServer final : public QObject {
    Q_OBJECT
public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    enum class Framing {
        ContentLength,  // Content-Length (or declaredLength) then the body
        Chunked,        // Transfer-Encoding: chunked, no length anywhere
        CloseDelimited, // no length at all: the body ends when the connection closes
    };

    struct Answer {
        int status = 200;
        HeaderList headers;
        QByteArray body;
        Framing framing = Framing::ContentLength;
        // Sent as Content-Length instead of the body's real size; the
        // connection closes after the body either way.
        std::optional<qint64> declaredLength;
        // Reads the request and never answers.
        bool silent = false;
        // Sends the status line and headers, then nothing.
        bool silentAfterHead = false;
        // Sends the body, then neither ends it (no last chunk) nor closes
        // the connection: an answer that never finishes.
        bool unfinished = false;
        // Kept back, the connection open, until releaseHeld().
        bool held = false;
        // Sends the head, then body over and over, as fast as the client
        // reads, until the client goes away or endlessLimitBytes were sent.
        bool endless = false;
    };

    // Where an endless answer stops by itself.
    static constexpr qint64 endlessLimitBytes = 64 * 1024 * 1024;

    struct Request {
        QByteArray method;
        QByteArray target; // as sent: path and query
        HeaderList headers;
        // The body, when the request declared its length.
        QByteArray body;

        QString path() const;
        QUrlQuery query() const;
        // The first header of that name (case-insensitive), if any.
        std::optional<QByteArray> header(const QByteArray &name) const;
    };

    using Handler = std::function<Answer(const Request &)>;

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    QUrl baseUrl() const;

    // Decides each answer; without one every request gets 404.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Every request received so far, in arrival order.
    const QList<Request> &requests() const { return m_requests; }
    // The body bytes endless answers have written so far.
    qint64 endlessBytesSent() const { return m_endlessBytes; }

    // Sends every held answer whose connection the client still keeps open,
    // and answers how many went out; a client that gave up on the request
    // meanwhile gets nothing.
    int releaseHeld();

private:
    void accept();
    void readRequest(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Answer &answer);
    void sendEndless(QTcpSocket *socket, const QByteArray &piece);

    QTcpServer *m_tcp = nullptr;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QPair<QPointer<QTcpSocket>, Answer>> m_held;
    qint64 m_endlessBytes = 0;
};

} // namespace quolm::test
