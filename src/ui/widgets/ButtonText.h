#pragma once

#include <QString>

class QAbstractButton;

namespace quolm::ui {

// Texts shown on buttons as they are: a button reads "&" as the mark of a
// keyboard mnemonic ("About & updates" would show "About _updates").
class ButtonText {
public:
    static QString literal(const QString &text);
    // Shows the text as it is, leaving a button that already shows it
    // alone (views render every few seconds), and names the button for a
    // reader.
    static void set(QAbstractButton *button, const QString &text, const QString &accessibleName);
};

} // namespace quolm::ui
