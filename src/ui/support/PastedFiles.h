#pragma once

#include <QImage>
#include <QStringList>

#include <optional>

class QMimeData;

namespace quolm::ui {

// The files a paste (or a drop) carries: local files named by their URLs,
// else an image the clipboard holds as data. Links to anything but local
// files are text, not files.
struct PastedFiles {
    QStringList paths;
    QImage image;

    // None when the content holds no file.
    static std::optional<PastedFiles> from(const QMimeData *source);
};

} // namespace quolm::ui
