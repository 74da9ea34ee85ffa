#pragma once

#include <QByteArray>
#include <QStringList>

namespace quolm::devserver {

// A one-page PDF of a few lines of text, written by hand: the demo's staff
// attachments only have to be real documents a viewer opens.
class PdfDocument final {
public:
    // An A4 page with lines in Helvetica, one under another. Characters
    // outside printable ASCII become "?", which the standard font lacks.
    static QByteArray page(const QStringList &lines);

private:
    static QByteArray literal(const QString &text);
};

} // namespace quolm::devserver
