#pragma once

#include "common/UpdateRelease.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace quolm {

// The desktop application's updater: what the settings view drives, the
// Host implements and the UI layer reaches through its bridge. Failures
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

} // namespace quolm
