#pragma once

#include <QString>
#include <Qt>

namespace quolm::platform {

// One global key combination: modifiers and one key, written as the shell
// writes it ("Control+Shift+F10", "F8"). The keys a desktop-wide grab can
// name on every platform: F1 to F24, A to Z, 0 to 9 and Space; modifiers
// Control (or Ctrl), Shift, Alt and Super.
struct ShortcutKeys {
    Qt::KeyboardModifiers modifiers;
    Qt::Key key = Qt::Key_unknown;

    // Raises a Failure that names the text when it is not such a combination.
    static ShortcutKeys fromText(const QString &text);
    // Modifiers in the order Control, Shift, Alt, Super, then the key.
    QString toText() const;

    bool operator==(const ShortcutKeys &) const = default;
};

} // namespace quolm::platform
