#include "app/UnattendedUpdate.h"

#include "common/Failure.h"
#include "common/Updater.h"

namespace quolm::app {

UnattendedUpdate::UnattendedUpdate(Updater &updater, QString runningVersion, Output output)
    : m_updater(updater)
    , m_version(std::move(runningVersion))
    , m_output(std::move(output)) {}

QCoro::Task<int> UnattendedUpdate::run() {
    std::optional<UpdateHandle> release;
    try {
        auto checking = m_updater.check();
        release = co_await std::move(checking);
    } catch (...) {
        m_output(QStringLiteral("update: check failed: %1 (%2 stays in use)")
                     .arg(currentFailureCode(), m_version));
        co_return 1;
    }
    if (!release) {
        m_output(QStringLiteral("update: none, %1 is the newest").arg(m_version));
        co_return 0;
    }
    const quint64 id = release->id;
    const QString version = release->version;
    QString step = QStringLiteral("download");
    QString failure;
    try {
        quint64 total = 0;
        quint64 received = 0;
        auto downloading = m_updater.download(id, [&](const UpdateDownloadEvent &event) {
            if (event.kind == UpdateDownloadEvent::Kind::Started) {
                total = event.contentLength.value_or(0);
                m_output(QStringLiteral("update: downloading %1 (%2 bytes)")
                             .arg(version, total ? QString::number(total) : QStringLiteral("unknown")));
            } else {
                received += event.chunkLength;
            }
        });
        co_await std::move(downloading);
        m_output(QStringLiteral("update: %1 downloaded and verified (%2 bytes)").arg(version).arg(received));
        step = QStringLiteral("install");
        auto installing = m_updater.install(id);
        co_await std::move(installing);
        m_output(QStringLiteral("update: installed %1; restarting").arg(version));
        step = QStringLiteral("restart");
        auto restarting = m_updater.restart();
        co_await std::move(restarting);
    } catch (...) {
        failure = currentFailureCode();
    }
    if (failure.isEmpty())
        co_return 0;
    m_output(QStringLiteral("update: %1 failed: %2 (%3 stays in use)").arg(step, failure, m_version));
    try {
        auto closing = m_updater.close(id);
        co_await std::move(closing);
    } catch (...) {
        // The failure above is what the caller needs to know.
    }
    co_return 1;
}

} // namespace quolm::app
