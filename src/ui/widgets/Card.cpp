/*
 * Builds a styled frame whose vertical layout holds whatever callers add.
 */
#include "ui/widgets/Card.h"

#include <QVBoxLayout>

namespace quolm::ui {

Card::Card(QWidget *parent)
    : QFrame(parent) {
    setProperty("role", QStringLiteral("card"));
    setAttribute(Qt::WA_StyledBackground);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(20, 18, 20, 18);
    m_body->setSpacing(8);
}

Card::Card(const char *name, QWidget *parent)
    : Card(parent) {
    // The name is read as Latin-1; the delegated constructor has already built the layout.
    setObjectName(QString::fromLatin1(name));
}

} // namespace quolm::ui
