#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace quolm::ui {

// A release the update service offered, held open in the updater until it is
// closed. `id` names it in the other calls.
struct UpdateHandle {
    quint64 id = 0;
    QString version;
    QString currentVersion;
    QString date;
    QString body;
};

// One step of a download: "Started" once with the announced length (none
// when the server did not say), then "Progress" for every chunk written.
struct UpdateDownloadEvent {
    enum class Kind { Started, Progress };
    Kind kind = Kind::Started;
    std::optional<quint64> contentLength;
    quint64 chunkLength = 0;
};

// The desktop application's updater as the settings view uses it. Failures
// are raised as Failure codes; the installed version stays in use after any
// of them.
class Updater {
public:
    using ProgressCallback = std::function<void(const UpdateDownloadEvent &)>;

    virtual ~Updater() = default;

    // A newer release, or none.
    virtual QCoro::Task<std::optional<UpdateHandle>> check() = 0;
    // Downloads and verifies the release; nothing is installed yet.
    virtual QCoro::Task<> download(quint64 handle, ProgressCallback onEvent) = 0;
    virtual QCoro::Task<> install(quint64 handle) = 0;
    // Forgets the release and whatever it downloaded; unknown handles are
    // ignored.
    virtual QCoro::Task<> close(quint64 handle) = 0;
    // Starts the installed version afresh and ends this process.
    virtual QCoro::Task<> restart() = 0;
};

} // namespace quolm::ui
