#pragma once

#include <QString>

namespace quolm::ui {

// Texts shown on buttons as they are: a button reads "&" as the mark of a
// keyboard mnemonic ("About & updates" would show "About _updates").
class ButtonText {
public:
    static QString literal(const QString &text);
};

} // namespace quolm::ui
