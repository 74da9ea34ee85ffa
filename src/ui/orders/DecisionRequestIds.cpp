#include "ui/orders/DecisionRequestIds.h"

#include <QUuid>

namespace quolm::ui {

QString DecisionRequestIds::idFor(const QString &decision, const QString &reason) {
    const QString key = keyOf(decision, reason);
    auto found = m_ids.constFind(key);
    if (found != m_ids.cend())
        return *found;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_ids.insert(key, id);
    return id;
}

void DecisionRequestIds::forget(const QString &decision, const QString &reason) {
    m_ids.remove(keyOf(decision, reason));
}

QString DecisionRequestIds::keyOf(const QString &decision, const QString &reason) {
    // A separator no decision holds keeps "dispute" + "x" apart from any
    // other decision that ends in "x".
    if (decision == dispute)
        return decision + QChar(u'\n') + reason;
    return decision;
}

} // namespace quolm::ui
