/*
 * Escapes plain text for buttons and writes it only when it differs.
 */
#include "ui/widgets/ButtonText.h"

#include <QAbstractButton>

namespace quolm::ui {

QString ButtonText::literal(const QString &text) {
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

void ButtonText::set(QAbstractButton *button, const QString &text, const QString &accessibleName) {
    const QString shown = literal(text);
    // text() returns the doubled form, "R&&D" for "R&D", so that form is compared.
    if (button->text() != shown)
        button->setText(shown);
    button->setAccessibleName(accessibleName);
}

} // namespace quolm::ui
