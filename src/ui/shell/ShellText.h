#pragma once

#include "ui/shell/ShellView.h"

#include <QString>

namespace quolm::ui {

class CurrentLanguage;

// The texts of the signed-in layout that depend on the view: the navigation
// entry's label and the header's title. Two of them are design-system
// phrases rather than dictionary keys.
class ShellText {
public:
    static QString navigationLabel(const CurrentLanguage &language, ShellView view);
    static QString title(const CurrentLanguage &language, ShellView view);
    static QString phrase(const CurrentLanguage &language, const QString &phrase);
};

} // namespace quolm::ui
