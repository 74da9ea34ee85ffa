#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quolm::devserver {

// The kinds of file a support conversation takes: PNG, JPEG, WEBP, PDF and
// plain text. A file counts as one only when its name's extension and its
// own bytes agree, so a renamed executable is refused whatever it is called.
class AttachmentType final {
public:
    // The media type of a file called name holding bytes; nullopt when the
    // extension is not one of the five or the bytes do not carry its
    // signature (text: valid UTF-8 without NUL).
    static std::optional<QString> mimeOf(const QString &name, const QByteArray &bytes);

private:
    static bool isText(const QByteArray &bytes);
};

} // namespace quolm::devserver
