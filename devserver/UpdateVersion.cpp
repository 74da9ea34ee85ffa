/*
 * Parses dotted numeric versions into component lists and compares those lists number by number.
 */
#include "UpdateVersion.h"

#include <QStringList>

#include <algorithm>

namespace quolm::devserver {

std::optional<UpdateVersion> UpdateVersion::parse(const QString &text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    UpdateVersion version;
    // An empty part is refused, so "", "1." and "1..2" all fail. At most nine digits keeps a part
    // at 999999999 or less, which fits quint32.
    for (const QString &part : parts) {
        // Digits only: toUInt alone would take "+1" or " 1".
        if (part.isEmpty() || part.size() > 9 || !std::all_of(part.cbegin(), part.cend(), [](QChar c) {
                return c.isDigit() && c.unicode() < 128;
            }))
            return std::nullopt;
        version.m_components.append(part.toUInt());
    }
    version.m_text = text;
    return version;
}

int UpdateVersion::compare(const UpdateVersion &other) const {
    const qsizetype length = std::max(m_components.size(), other.m_components.size());
    for (qsizetype i = 0; i < length; ++i) {
        // The shorter list reads as zeros past its end: 1.2 against 1.2.1 meets 0 and 1 at the
        // third place and gives -1.
        const quint32 mine = m_components.value(i, 0);
        const quint32 theirs = other.m_components.value(i, 0);
        if (mine != theirs)
            return mine < theirs ? -1 : 1;
    }
    return 0;
}

} // namespace quolm::devserver
