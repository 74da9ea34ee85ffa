#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace quolm::updater {

// Reads the update service's answer to a check: 204 (no update) or 200 with
// the release record. The body is read as it arrives and the reply ends as
// soon as the body passes maxBytes (or its declared length does), so a
// service that sends without end costs at most that much memory.
class ReleaseRecordReader final : public QObject {
    Q_OBJECT
public:
    // A release record is a few hundred bytes; anything near this is none.
    static constexpr qint64 defaultMaxBytes = 64 * 1024;

    // Takes over reply, which must belong to a living network manager.
    ReleaseRecordReader(QNetworkReply *reply, qint64 maxBytes, QObject *parent = nullptr);
    ~ReleaseRecordReader() override;

    bool isDone() const { return m_done; }
    // Once done: the failure code ("UPDATE_CHECK_FAILED" for transport and
    // status, with the status when there was one; "UPDATE_RECORD_INVALID"
    // for a body too long), or empty when the answer was read.
    const QString &failure() const { return m_failure; }
    int failureStatus() const { return m_failureStatus; }
    // 204: the service has no update.
    bool noUpdate() const { return m_noUpdate; }
    const QByteArray &body() const { return m_body; }

Q_SIGNALS:
    // Emitted once, from the event loop, never from inside the reply's own
    // signals: the receiver may delete this reader straight away.
    void done();

private:
    void checkHead();
    void readAvailable();
    void onFinished();
    void fail(const QString &code, int status = 0);
    void finish();

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBytes = 0;
    QByteArray m_body;
    QString m_failure;
    int m_failureStatus = 0;
    bool m_noUpdate = false;
    bool m_headChecked = false;
    bool m_done = false;
};

} // namespace quolm::updater
