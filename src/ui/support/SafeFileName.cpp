#include "ui/support/SafeFileName.h"

#include <QList>
#include <QStringView>

#include <array>

namespace quolm::ui {
namespace {

bool forbidden(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    switch (c) {
    case U'<':
    case U'>':
    case U':':
    case U'"':
    case U'/':
    case U'\\':
    case U'|':
    case U'?':
    case U'*':
        return true;
    default:
        return false;
    }
}

// Windows opens these as devices whatever follows the first dot.
bool deviceName(const QString &name) {
    const QString base = name.section(QLatin1Char('.'), 0, 0).toUpper();
    static const std::array<QLatin1StringView, 4> plain{QLatin1StringView("CON"), QLatin1StringView("PRN"),
                                                        QLatin1StringView("AUX"), QLatin1StringView("NUL")};
    for (const QLatin1StringView device : plain) {
        if (base == device)
            return true;
    }
    if (base.size() == 4 &&
        (base.startsWith(QLatin1StringView("COM")) || base.startsWith(QLatin1StringView("LPT"))))
        return base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
    return false;
}

qsizetype utf8Size(char32_t c) {
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

// The leading code points of text that fit in budget UTF-8 bytes; a
// character is never cut in half.
QString leading(const QString &text, qsizetype budget) {
    QString kept;
    qsizetype used = 0;
    for (const char32_t c : QStringView(text).toUcs4()) {
        used += utf8Size(c);
        if (used > budget)
            break;
        kept += QString::fromUcs4(&c, 1);
    }
    return kept;
}

void dropTrailingDotsAndSpaces(QString &name) {
    qsizetype end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char('.') || name.at(end - 1) == QLatin1Char(' ')))
        --end;
    name.truncate(end);
}

// Where the extension begins, or -1: a leading dot starts a hidden name,
// not an extension.
qsizetype extensionStart(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}

} // namespace

QString SafeFileName::from(const QString &outsideName, qsizetype limit) {
    const qsizetype slash =
        std::max(outsideName.lastIndexOf(QLatin1Char('/')), outsideName.lastIndexOf(QLatin1Char('\\')));
    QString name;
    for (const char32_t c : QStringView(outsideName).mid(slash + 1).toUcs4()) {
        // An unpaired surrogate reads as U+FFFD, which is harmless.
        if (!forbidden(c))
            name += QString::fromUcs4(&c, 1);
    }
    dropTrailingDotsAndSpaces(name);
    if (name.isEmpty())
        return fallback;
    if (deviceName(name))
        name.prepend(QLatin1Char('_'));
    const qsizetype dot = extensionStart(name);
    if (dot < 0)
        return fitted(name, QString(), limit);
    return fitted(name.left(dot), name.mid(dot), limit);
}

QString SafeFileName::numbered(const QString &safeName, int n, qsizetype limit) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    const qsizetype dot = extensionStart(safeName);
    if (dot < 0)
        return fitted(safeName, suffix, limit);
    return fitted(safeName.left(dot), suffix + safeName.mid(dot), limit);
}

QString SafeFileName::fitted(const QString &stem, const QString &tail, qsizetype limit) {
    const qsizetype tailBytes = tail.toUtf8().size();
    if (stem.toUtf8().size() + tailBytes <= limit)
        return stem + tail;
    // An extension that leaves no room for the name is no extension to keep.
    if (tailBytes >= limit / 2)
        return leading(stem + tail, limit);
    QString cut = leading(stem, limit - tailBytes);
    if (tail.isEmpty())
        dropTrailingDotsAndSpaces(cut);
    return cut.isEmpty() ? fallback : cut + tail;
}

} // namespace quolm::ui
