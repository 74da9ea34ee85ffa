#pragma once

#include "common/UpdateRelease.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
class QNetworkAccessManager;
QT_END_NAMESPACE

namespace quolm::updater {

// Downloads one update archive into a folder, streaming the body to disk as
// it arrives, and reports "Started" once (with the announced length when the
// server gave a valid one) then "Progress" for every chunk written. The file
// keeps a partial name ("<name>.XXXXXX.part") even when the whole body
// arrived: the caller names it once it verified. Every failure removes what
// was written.
//
// Redirects are followed only within the same origin (scheme, host and
// port), at most maxRedirects times: the caller checked the URL it passes,
// and a hop to another host would bypass that check.
class UpdateDownloader {
public:
    using EventCallback = std::function<void(const UpdateDownloadEvent &)>;

    static constexpr quint64 defaultMaxBytes = 512ull * 1024 * 1024;
    static constexpr int maxRedirects = 5;
    static constexpr std::chrono::milliseconds defaultStallTimeout{60000};

    // Uses its own network manager.
    UpdateDownloader();
    ~UpdateDownloader();
    UpdateDownloader(const UpdateDownloader &) = delete;
    UpdateDownloader &operator=(const UpdateDownloader &) = delete;

    quint64 maxBytes() const { return m_maxBytes; }
    void setMaxBytes(quint64 bytes) { m_maxBytes = bytes; }
    // The longest time without any data before the download fails.
    std::chrono::milliseconds stallTimeout() const { return m_stallTimeout; }
    void setStallTimeout(std::chrono::milliseconds timeout) { m_stallTimeout = timeout; }

    // Downloads url into directory (created when missing) and answers the
    // path of the complete but unverified file, named after the URL's last
    // path segment plus a unique partial ending; the caller owns it.
    // Fails with "UPDATE_DOWNLOAD_FAILED" (transport, status, foreign
    // redirect, short body, disk), "UPDATE_DOWNLOAD_TOO_LARGE" or
    // "UPDATE_DOWNLOAD_CANCELLED". A failure raised by onEvent ends the
    // download with that failure. The downloader must outlive the download.
    QCoro::Task<QString> download(QUrl url, QString directory, EventCallback onEvent);

    // Ends the running download (if any) with "UPDATE_DOWNLOAD_CANCELLED".
    // Safe to call from inside the event callback.
    void cancel();

    // The file name a URL is saved under: its last path segment reduced to
    // letters, digits, '.', '-' and '_', never hidden, never empty.
    static QString fileNameFor(const QUrl &url);
    // The ending of every file the downloader writes.
    static QString partialSuffix() { return QStringLiteral(".part"); }

private:
    struct Transfer;

    std::unique_ptr<QNetworkAccessManager> m_network;
    quint64 m_maxBytes = defaultMaxBytes;
    std::chrono::milliseconds m_stallTimeout = defaultStallTimeout;
    // The transfer now running, so cancel() can reach it.
    Transfer *m_running = nullptr;
};

} // namespace quolm::updater
