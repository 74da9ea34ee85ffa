/*
 * Picks the files out of pasted or dropped content, with local file URLs taking precedence over
 * image data.
 */
#include "ui/support/PastedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace quolm::ui {

std::optional<PastedFiles> PastedFiles::from(const QMimeData *source) {
    if (!source)
        return std::nullopt;
    PastedFiles files;
    if (source->hasUrls()) {
        const QList<QUrl> urls = source->urls();
        for (const QUrl &url : urls) {
            if (url.isLocalFile())
                files.paths.append(url.toLocalFile());
        }
        if (!files.paths.isEmpty())
            return files;
    }
    // Reached also when there were URLs but none was local, as with an image copied from a web
    // page; image data that does not convert to a QImage counts as no file.
    if (source->hasImage()) {
        files.image = qvariant_cast<QImage>(source->imageData());
        if (!files.image.isNull())
            return files;
    }
    return std::nullopt;
}

} // namespace quolm::ui
