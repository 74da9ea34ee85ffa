#pragma once

#include <QString>

namespace quolm::ui {

// A file name for this device made from a name that came from outside (an
// attachment's name as the server or another person wrote it): never a
// path, never a name the file system refuses or reads as a device, never
// longer than file systems allow.
class SafeFileName final {
public:
    // The longest name, in UTF-8 bytes, that the common file systems take.
    static constexpr qsizetype maxBytes = 255;
    static inline const QString fallback = QStringLiteral("attachment");

    // The part after the last "/" or "\", without control characters and
    // without any of <>:"/\|?*, without trailing dots and spaces; a Windows
    // device name (CON, PRN, AUX, NUL, COM1–9, LPT1–9, in any case and with
    // any extension) gets a leading "_"; nothing left (or "." or "..") reads
    // "attachment". Cut to the limit, keeping the extension, at a character
    // boundary.
    // A smaller limit leaves room for what a writer adds to the name.
    static QString from(const QString &outsideName, qsizetype limit = maxBytes);
    // The n-th name of a safe name for when the earlier ones are taken:
    // " (n)" before the extension ("name (2).pdf"), still within the limit.
    static QString numbered(const QString &safeName, int n, qsizetype limit = maxBytes);

private:
    // stem + tail within limit bytes, cutting the stem.
    static QString fitted(const QString &stem, const QString &tail, qsizetype limit);
};

} // namespace quolm::ui
