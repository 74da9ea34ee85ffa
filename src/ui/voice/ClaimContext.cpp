/*
 * Builds the JSON body from both members, an unset id going out as null.
 */
#include "ui/voice/ClaimContext.h"

namespace quolm::ui {

QJsonObject ClaimContext::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("contextType"), contextType);
    json.insert(QStringLiteral("contextId"), contextId);
    return json;
}

} // namespace quolm::ui
