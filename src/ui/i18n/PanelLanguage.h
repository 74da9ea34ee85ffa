#pragma once

#include <QString>
#include <QStringList>

namespace quolm::ui {

// Picks the language of a panel that carries its own small text table, from
// the interface language tag and the codes the table has.
class PanelLanguage final {
public:
    // Chinese always resolves to one of the two scripts ("zh-TW", "zh-HK" and
    // "zh-Hant…" are Traditional, every other "zh…" Simplified); any other tag
    // by its part before the first "-", or "en" when the panel lacks it.
    static QString normalise(const QString &tag, const QStringList &supportedCodes);
};

} // namespace quolm::ui
