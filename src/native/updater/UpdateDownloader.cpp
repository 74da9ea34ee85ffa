#include "native/updater/UpdateDownloader.h"

#include "common/Failure.h"

#include <QCoroSignal>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTemporaryFile>

#include <algorithm>
#include <optional>

namespace quolm::updater {

namespace {

const QString downloadFailed = QStringLiteral("UPDATE_DOWNLOAD_FAILED");
const QString tooLarge = QStringLiteral("UPDATE_DOWNLOAD_TOO_LARGE");
const QString cancelled = QStringLiteral("UPDATE_DOWNLOAD_CANCELLED");

// The network stack reads no further ahead than this, and each write to
// disk takes at most one chunk: memory stays bounded whatever the body size.
constexpr qint64 readBufferBytes = 256 * 1024;
constexpr qint64 chunkBytes = 64 * 1024;

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isWebUrl(const QUrl &url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

int effectivePort(const QUrl &url) {
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(a) == effectivePort(b);
}

// Content-Length as the server sent it: plain digits only; anything else
// counts as no announced length.
std::optional<quint64> announcedLength(const QNetworkReply &reply) {
    if (!reply.hasRawHeader("Content-Length"))
        return std::nullopt;
    const QByteArray value = reply.rawHeader("Content-Length").trimmed();
    if (value.isEmpty() || value.size() > 19 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const quint64 length = value.toULongLong(&ok);
    return ok ? std::optional<quint64>(length) : std::nullopt;
}

QNetworkRequest downloadRequest(const QUrl &url, std::chrono::milliseconds stallTimeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The bytes counted and limited are the bytes the server sends and the
    // bytes the signature covers: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(int(stallTimeout.count()));
    return request;
}

} // namespace

// The state of one download, shared by the coroutine and the reply's
// signal handlers. The handlers never end the reply on the spot: they ask
// for an abort from the event loop, so the coroutine never resumes (and
// never destroys this state) inside one of them.
struct UpdateDownloader::Transfer {
    QFile *file = nullptr;
    EventCallback onEvent;
    quint64 maxBytes = 0;
    QPointer<QNetworkReply> reply;
    quint64 written = 0;
    std::optional<quint64> announced;
    bool headChecked = false;
    bool started = false;
    std::optional<QUrl> redirect;
    QString failure;

    bool stopped() const { return !failure.isEmpty() || redirect.has_value(); }

    void stop() {
        if (reply)
            QMetaObject::invokeMethod(
                reply, [r = reply] { r->abort(); }, Qt::QueuedConnection);
    }

    void fail(const QString &code) {
        if (failure.isEmpty())
            failure = code;
        stop();
    }

    void report(const UpdateDownloadEvent &event) {
        if (!onEvent)
            return;
        try {
            onEvent(event);
        } catch (...) {
            fail(currentFailureCode());
        }
    }

    void checkHead() {
        if (headChecked || stopped() || !reply)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        headChecked = true;
        const int code = status.toInt();
        if (code >= 300 && code <= 399 && reply->hasRawHeader("Location")) {
            redirect = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            stop();
            return;
        }
        if (code < 200 || code > 299)
            return fail(downloadFailed);
        announced = announcedLength(*reply);
        if (announced && *announced > maxBytes)
            return fail(tooLarge);
        started = true;
        UpdateDownloadEvent event;
        event.kind = UpdateDownloadEvent::Kind::Started;
        event.contentLength = announced;
        report(event);
    }

    void pump() {
        checkHead();
        while (!stopped() && headChecked && reply && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(std::min(reply->bytesAvailable(), chunkBytes));
            if (written + quint64(chunk.size()) > maxBytes)
                return fail(tooLarge);
            // Flushed chunk by chunk: the body goes to disk as it arrives.
            if (file->write(chunk) != chunk.size() || !file->flush())
                return fail(downloadFailed);
            written += quint64(chunk.size());
            UpdateDownloadEvent event;
            event.kind = UpdateDownloadEvent::Kind::Progress;
            event.chunkLength = quint64(chunk.size());
            report(event);
        }
    }
};

UpdateDownloader::UpdateDownloader()
    : m_network(std::make_unique<QNetworkAccessManager>()) {}

UpdateDownloader::~UpdateDownloader() = default;

void UpdateDownloader::cancel() {
    if (m_running)
        m_running->fail(cancelled);
}

QString UpdateDownloader::fileNameFor(const QUrl &url) {
    QString name;
    for (const QChar c : url.fileName()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
            c == u'-' || c == u'_')
            name.append(c);
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("update.bin") : name.left(128);
}

QCoro::Task<QString> UpdateDownloader::download(QUrl url, QString directory, EventCallback onEvent) {
    if (!isWebUrl(url) || directory.isEmpty() || !QDir().mkpath(directory))
        throw Failure(downloadFailed);
    const QString target = QDir(directory).absoluteFilePath(fileNameFor(url));
    // Written under a temporary name that is removed on every way out but
    // success: a half file, or one not yet verified, never carries a final
    // name, and what a crash leaves is recognisable by its ending.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX") + partialSuffix());
    // Asking for the name gives the file its place in the folder now (Qt
    // may otherwise keep it unnamed until then): the partial download is a
    // visible file of known name while it is written.
    if (!file.open() || file.fileName().isEmpty())
        throw Failure(downloadFailed);

    Transfer transfer;
    transfer.file = &file;
    transfer.onEvent = std::move(onEvent);
    transfer.maxBytes = m_maxBytes;
    m_running = &transfer;
    struct Running {
        Transfer *&slot;
        Transfer *mine;
        ~Running() {
            if (slot == mine)
                slot = nullptr;
        }
    } running{m_running, &transfer};

    QUrl current = url;
    for (int hop = 0;; ++hop) {
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(
            m_network->get(downloadRequest(current, m_stallTimeout)));
        reply->setReadBufferSize(readBufferBytes);
        transfer.reply = reply.get();
        transfer.headChecked = false;
        transfer.redirect.reset();
        {
            // Connections end with this scope, before the reply is let go.
            QObject scope;
            QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &scope,
                             [&transfer] { transfer.checkHead(); });
            QObject::connect(reply.get(), &QIODevice::readyRead, &scope, [&transfer] { transfer.pump(); });
            if (!reply->isFinished())
                co_await qCoro(reply.get(), &QNetworkReply::finished);
        }

        if (transfer.failure.isEmpty() && !transfer.redirect && reply->error() == QNetworkReply::NoError)
            transfer.pump();
        transfer.reply = nullptr;
        if (!transfer.failure.isEmpty())
            throw Failure(transfer.failure);
        if (transfer.redirect) {
            const QUrl next = *transfer.redirect;
            if (hop >= maxRedirects || !isWebUrl(next) || !sameOrigin(next, current))
                throw Failure(downloadFailed);
            current = next;
            continue;
        }
        if (reply->error() != QNetworkReply::NoError || !transfer.headChecked)
            throw Failure(downloadFailed);
        // A body shorter (or longer) than announced is not the file.
        if (transfer.announced && *transfer.announced != transfer.written)
            throw Failure(downloadFailed);
        break;
    }

    file.close();
    if (file.error() != QFileDevice::NoError)
        throw Failure(downloadFailed);
    // The whole body, still under its partial name: it becomes a release's
    // file only once its signature verified.
    file.setAutoRemove(false);
    const QString downloaded = file.fileName();
    co_return downloaded;
}

} // namespace quolm::updater
