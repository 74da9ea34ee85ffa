#pragma once

#include <QString>

#include <optional>

namespace quolm {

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

} // namespace quolm
