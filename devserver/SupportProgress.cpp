/*
 * Checks the shape of a customer's case list before it is stored, and resets the stored lists
 * together with the failure switch.
 */
#include "SupportProgress.h"

#include <QJsonObject>

#include <algorithm>

namespace quolm::devserver {

QString SupportProgress::problem(const QJsonValue &items) {
    if (!items.isArray())
        return QStringLiteral("\"items\" must be an array");
    const QJsonArray list = items.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue item = list.at(i);
        // A numeric id such as 7 reads as an empty string and is refused like a missing one.
        if (!item.isObject() || item[QLatin1String("id")].toString().isEmpty())
            return QStringLiteral("\"items[%1]\" must be an object with a non-empty string \"id\"").arg(i);
        const QJsonValue financial = item[QLatin1String("financial")];
        if (financial.isUndefined())
            continue;
        // A value that is no array converts to an empty one, so the isArray test has to catch it.
        const QJsonArray entries = financial.toArray();
        if (!financial.isArray() || std::any_of(entries.begin(), entries.end(),
                                                [](const QJsonValue &entry) { return !entry.isObject(); }))
            return QStringLiteral("\"items[%1].financial\" must be an array of objects").arg(i);
    }
    return {};
}

void SupportProgress::clear() {
    m_items.clear();
    m_failure = Failure::None;
}

} // namespace quolm::devserver
