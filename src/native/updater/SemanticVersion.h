#pragma once

#include <QString>
#include <QStringList>

#include <compare>
#include <optional>

namespace quolm::updater {

// A version "MAJOR.MINOR.PATCH[-pre][+build]" with semantic-versioning
// precedence: numbers compare numerically, a pre-release sorts before its
// release, pre-release identifiers compare one by one (numeric ones
// numerically and below alphanumeric ones, a shorter list first when the rest
// is equal), and build metadata does not count.
//
// This is the one version grammar of updates: the release record, the
// running version, the bundle's version folders and the stand-in update
// service all accept exactly what parse() accepts, so a version is refused
// at the check or not at all.
class SemanticVersion {
public:
    // The longest version text: it also names a folder of the bundle.
    static constexpr qsizetype maxLength = 64;

    // Throws "UPDATE_VERSION_INVALID" for anything else (leading zeros,
    // missing parts, empty identifiers, stray characters, numbers past 64
    // bits, text longer than maxLength).
    static SemanticVersion parse(const QString &text);
    // The same without throwing: none for what parse() refuses.
    static std::optional<SemanticVersion> tryParse(const QString &text);

    // Whether candidate is a later release than the running version.
    static bool isNewer(const SemanticVersion &candidate, const SemanticVersion &running) {
        return candidate > running;
    }

    quint64 major() const { return m_major; }
    quint64 minor() const { return m_minor; }
    quint64 patch() const { return m_patch; }
    const QStringList &preRelease() const { return m_preRelease; }
    const QString &build() const { return m_build; }
    QString toString() const;

    // Precedence only: versions differing only in build metadata are equal.
    std::strong_ordering operator<=>(const SemanticVersion &other) const;
    bool operator==(const SemanticVersion &other) const { return (*this <=> other) == 0; }

private:
    quint64 m_major = 0;
    quint64 m_minor = 0;
    quint64 m_patch = 0;
    QStringList m_preRelease;
    QString m_build;
};

} // namespace quolm::updater
