#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace quolm {

// Reads one small HTTP answer whole, holding at most maxBodyBytes of it: the
// declared length is checked once the head is there, and the body is read as
// it arrives and given up one byte past the limit, so a server that sends
// without end costs at most one limit of memory. What a status means is the
// subclass's head check; the failure codes are the user's.
//
// The checks run in this order: transport, head check, declared length, body
// length. A failure ends the reading at once: the body is dropped and the
// reply's request cancelled.
class BoundedReplyReader : public QObject {
    Q_OBJECT
public:
    struct Setup {
        qint64 maxBodyBytes = 0;
        // The failure of a reply without an answer: a transport error, a
        // reply lost with its network manager, the time limit.
        QString transportFailure;
        // The failure of a body (or declared length) past maxBodyBytes.
        QString tooLarge;
        // Started with the reader; none when unset.
        std::optional<std::chrono::milliseconds> timeout;
        // Keeps the network stack from buffering far ahead of what has been
        // checked against the limit.
        qint64 readBufferBytes = 64 * 1024;
    };

    ~BoundedReplyReader() override;

    bool isDone() const { return m_done; }
    // The failure code once done, or empty when the answer was read.
    const QString &failure() const { return m_failure; }
    // The status a refusal of the head check named, else 0.
    int failureStatus() const { return m_failureStatus; }
    const QByteArray &body() const { return m_body; }

Q_SIGNALS:
    // Emitted once, from the event loop, never from inside the reply's own
    // signals: the receiver may delete this reader straight away.
    void done();

protected:
    // What the head check makes of an answer's status and headers.
    struct Head {
        // Set: the answer is refused with this code and status (0: none).
        QString refusal;
        int refusalStatus = 0;
        // The answer has no body (204): its declared length is not checked
        // and the reader ends with an empty body.
        bool bodiless = false;

        static Head readBody() { return {}; }
        static Head noBody() { return {{}, 0, true}; }
        static Head refuse(const QString &code, int status = 0) { return {code, status, false}; }
    };

    // Takes over reply, which must belong to a living network manager; a
    // reply that has already finished is read from the event loop.
    BoundedReplyReader(QNetworkReply *reply, Setup setup, QObject *parent = nullptr);

    // Called once, when the status is there, before the declared length is
    // looked at.
    virtual Head checkHead(int status, const QNetworkReply &reply) = 0;

private:
    void readHead();
    void readAvailable();
    void onFinished();
    void fail(const QString &code, int status = 0);
    void finish();

    QPointer<QNetworkReply> m_reply;
    Setup m_setup;
    QTimer m_timer;
    QByteArray m_body;
    QString m_failure;
    int m_failureStatus = 0;
    bool m_headChecked = false;
    bool m_bodiless = false;
    bool m_done = false;
};

} // namespace quolm
