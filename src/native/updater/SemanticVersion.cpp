/*
 * Parses a version by cutting parts off its end, build metadata first and then the pre-release,
 * until three numbers remain. The comparison relies on checks made while parsing: numeric
 * pre-release identifiers are known to fit 64 bits, so converting them again cannot fail. It goes
 * from the major number down and stops at the first difference; build metadata plays no part in
 * it.
 */
#include "native/updater/SemanticVersion.h"

#include "common/Failure.h"

#include <optional>

namespace quolm::updater {

namespace {

[[noreturn]] void refuse() {
    throw Failure(QStringLiteral("UPDATE_VERSION_INVALID"));
}

bool isDigits(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // Compared with the ASCII range because QChar::isDigit() would also accept digits of other
        // scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool isIdentifier(const QString &text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool allowed =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

// A numeric part: digits only, no leading zero, fits 64 bits.
std::optional<quint64> numberOf(const QString &text) {
    if (!isDigits(text) || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    bool ok = false;
    // The largest value accepted is 18446744073709551615; one more clears ok.
    const quint64 value = text.toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Splitting keeps empty parts, so "a..b", or nothing at all after a "+" or "-", yields an empty
// identifier and is refused.
QStringList identifiersOf(const QString &text, bool numericMustBeCanonical) {
    const QStringList identifiers = text.split(u'.');
    for (const QString &identifier : identifiers) {
        if (!isIdentifier(identifier))
            refuse();
        if (numericMustBeCanonical && isDigits(identifier) && !numberOf(identifier))
            refuse();
    }
    return identifiers;
}

// Orders "2" before "10" by value, "10" before "rc" by kind, and "RC" before "rc" by character
// code.
std::strong_ordering compareIdentifiers(const QString &a, const QString &b) {
    const bool aNumeric = isDigits(a);
    const bool bNumeric = isDigits(b);
    if (aNumeric && bNumeric)
        return a.toULongLong() <=> b.toULongLong();
    if (aNumeric != bNumeric)
        return aNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    const int order = QString::compare(a, b, Qt::CaseSensitive);
    return order <=> 0;
}

} // namespace

SemanticVersion SemanticVersion::parse(const QString &text) {
    if (text.size() > maxLength)
        refuse();
    QString rest = text;
    SemanticVersion version;

    // The build part goes first because it may hold hyphens: in "1.0.0+a-b", looking for "-"
    // before this cut would take "b" for a pre-release.
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) {
        version.m_build = rest.mid(plus + 1);
        // Called for its checks alone; the list is dropped. Leading zeros may stand here, so
        // "+001" passes while "-001" is refused.
        identifiersOf(version.m_build, false);
        rest.truncate(plus);
    }
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        // Only the first hyphen separates: "1.0.0-a-b" has the single identifier "a-b".
        version.m_preRelease = identifiersOf(rest.mid(dash + 1), true);
        rest.truncate(dash);
    }

    const QStringList core = rest.split(u'.');
    if (core.size() != 3)
        refuse();
    const auto major = numberOf(core[0]);
    const auto minor = numberOf(core[1]);
    const auto patch = numberOf(core[2]);
    if (!major || !minor || !patch)
        refuse();
    version.m_major = *major;
    version.m_minor = *minor;
    version.m_patch = *patch;
    return version;
}

std::optional<SemanticVersion> SemanticVersion::tryParse(const QString &text) {
    try {
        return parse(text);
    } catch (const Failure &) {
        return std::nullopt;
    }
}

QString SemanticVersion::toString() const {
    QString text = QStringLiteral("%1.%2.%3").arg(m_major).arg(m_minor).arg(m_patch);
    if (!m_preRelease.isEmpty())
        text += u'-' + m_preRelease.join(u'.');
    if (!m_build.isEmpty())
        text += u'+' + m_build;
    return text;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion &other) const {
    if (const auto order = m_major <=> other.m_major; order != 0)
        return order;
    if (const auto order = m_minor <=> other.m_minor; order != 0)
        return order;
    if (const auto order = m_patch <=> other.m_patch; order != 0)
        return order;
    // A release outranks every pre-release of the same number.
    if (m_preRelease.isEmpty() || other.m_preRelease.isEmpty())
        return m_preRelease.isEmpty() <=> other.m_preRelease.isEmpty();
    const qsizetype common = std::min(m_preRelease.size(), other.m_preRelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const auto order = compareIdentifiers(m_preRelease[i], other.m_preRelease[i]); order != 0)
            return order;
    }
    // All shared identifiers are equal here, so the count decides: "alpha" sorts before "alpha.1".
    return m_preRelease.size() <=> other.m_preRelease.size();
}

} // namespace quolm::updater
