#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quolm::devserver {

// A release version as the update service compares it: dot-separated whole
// numbers ("0.4.3"), compared one component at a time as numbers, so 0.10.0
// is newer than 0.9.9 and a missing component counts as 0 (0.5 == 0.5.0).
class UpdateVersion final {
public:
    // nullopt for anything but 1 to 4 dot-separated runs of digits.
    static std::optional<UpdateVersion> parse(const QString &text);

    // Negative, zero or positive as this version is older than, the same as
    // or newer than other.
    int compare(const UpdateVersion &other) const;
    QString toString() const { return m_text; }

private:
    QList<quint32> m_components;
    QString m_text;
};

} // namespace quolm::devserver
