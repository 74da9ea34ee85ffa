/*
 * Writes a one-page PDF by hand, with one line of Helvetica text per list entry. page builds the
 * drawing commands first, passing each line through literal, because the stream object must state
 * their length; it then numbers the objects and records where each begins.
 */
#include "PdfDocument.h"

#include <QList>

namespace quolm::devserver {

QByteArray PdfDocument::literal(const QString &text) {
    QByteArray out("(");
    // Works on UTF-16 units, so a character outside the basic plane becomes two question marks.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit == '\\' || unit == '(' || unit == ')')
            out.append('\\').append(char(unit));
        else
            out.append(unit >= 0x20 && unit < 0x7F ? char(unit) : '?');
    }
    return out.append(')');
}

QByteArray PdfDocument::page(const QStringList &lines) {
    // Baselines start at 770 and drop by 22 without wrapping, so the 35th line sits at 22, near
    // the page's bottom edge.
    QByteArray content("BT /F1 16 Tf 72 770 Td 22 TL\n");
    for (const QString &line : lines)
        content.append(literal(line)).append(" Tj T*\n");
    content.append("ET\n");

    // An object's number is its position here plus one, so reordering entries would break
    // references such as 4 0 R.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // The cross-reference table gives every object's byte offset, so the
    // offsets are taken while the file is written.
    QByteArray pdf("%PDF-1.4\n");
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf.append(QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n");
    }
    const qsizetype xref = pdf.size();
    // The count includes the free entry 0. Each entry must be exactly 20 bytes, hence the
    // ten-digit padding and the space before the newline.
    pdf.append("xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n");
    for (const qsizetype offset : offsets)
        pdf.append(QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n");
    pdf.append("trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
               " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    return pdf;
}

} // namespace quolm::devserver
