#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

QT_BEGIN_NAMESPACE
class QNetworkReply;
QT_END_NAMESPACE

namespace quolm::brand {

// Reads one answer of the store's product listing and applies the checks
// that decide whether the page can be used, in the order the catalog fetch
// reports them: transport, status, page count, declared length, body read,
// actual length. The body is read as it arrives and the reply is aborted as
// soon as it passes the limit, so a store that sends without end costs at
// most one limit of memory.
class CatalogPageReader final : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBodyBytes = 0;
        quint32 maxPages = 0;
        std::chrono::milliseconds timeout{0};
    };

    // Takes over reply (which must belong to a living network manager) and
    // starts the time limit.
    CatalogPageReader(QNetworkReply *reply, Limits limits, QObject *parent = nullptr);
    ~CatalogPageReader() override;

    bool isDone() const { return m_done; }
    // The failure code once done, or empty when the page was read.
    const QString &failure() const { return m_failure; }
    quint32 totalPages() const { return m_totalPages; }
    const QByteArray &body() const { return m_body; }

Q_SIGNALS:
    // Emitted once, from the event loop, never from inside the reply's own
    // signals: the receiver may delete this reader straight away.
    void done();

private:
    void checkHead();
    void readAvailable();
    void onFinished();
    void fail(const QString &code);
    void finish();

    QPointer<QNetworkReply> m_reply;
    Limits m_limits;
    QTimer m_timer;
    QByteArray m_body;
    QString m_failure;
    quint32 m_totalPages = 1;
    bool m_headChecked = false;
    bool m_done = false;
};

} // namespace quolm::brand
