/*
 * Converts between text such as "Control+Shift+F10" and a ShortcutKeys value. Reading splits the
 * text at each plus sign, takes the last part as the key and those before it as modifiers, and
 * throws a Failure at the first part that does not fit. Writing uses the same modifier table, so
 * spelling and order become uniform: "shift+ctrl+a" comes back as "Control+Shift+A".
 */
#include "platform/ShortcutKeys.h"

#include "common/Failure.h"

#include <QStringList>

#include <array>
#include <optional>

namespace quolm::platform {
namespace {

struct ModifierName {
    const char *name;
    Qt::KeyboardModifier modifier;
};

// In the order they are written back; "Ctrl" is read as Control too.
constexpr std::array modifierNames{
    ModifierName{"Control", Qt::ControlModifier},
    ModifierName{"Shift", Qt::ShiftModifier},
    ModifierName{"Alt", Qt::AltModifier},
    ModifierName{"Super", Qt::MetaModifier},
};

// "Ctrl" is matched outside the table because toText() writes each name in the table whose
// modifier is set; a second Control entry would be written twice.
std::optional<Qt::KeyboardModifier> modifierNamed(const QString &name) {
    if (name.compare(QLatin1String("Ctrl"), Qt::CaseInsensitive) == 0)
        return Qt::ControlModifier;
    for (const ModifierName &m : modifierNames) {
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return m.modifier;
    }
    return std::nullopt;
}

std::optional<Qt::Key> keyNamed(const QString &name) {
    if (name.compare(QLatin1String("Space"), Qt::CaseInsensitive) == 0)
        return Qt::Key_Space;
    if (name.size() == 1) {
        // Qt numbers the letter keys and the digit keys consecutively, so "c" becomes Key_A + 2.
        const QChar c = name.at(0).toUpper();
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return Qt::Key(Qt::Key_A + (c.unicode() - 'A'));
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            return Qt::Key(Qt::Key_0 + (c.unicode() - '0'));
        return std::nullopt;
    }
    // A lone "F" never gets here; it was taken as the letter key above.
    if (name.size() > 1 && (name.at(0) == QLatin1Char('F') || name.at(0) == QLatin1Char('f'))) {
        bool ok = false;
        const int number = name.mid(1).toInt(&ok);
        // "F06" or "F+6" are not key names.
        if (ok && number >= 1 && number <= 24 && name.mid(1) == QString::number(number))
            return Qt::Key(Qt::Key_F1 + number - 1);
    }
    return std::nullopt;
}

QString keyName(Qt::Key key) {
    if (key == Qt::Key_Space)
        return QStringLiteral("Space");
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key));
    // Reached for the default Key_unknown, for example. fromText() rejects "?", so such a value
    // does not survive a round trip.
    return QStringLiteral("?");
}

} // namespace

ShortcutKeys ShortcutKeys::fromText(const QString &text) {
    const auto invalid = [&text] {
        return Failure(QStringLiteral("\"%1\" is not a key combination").arg(text));
    };
    const QStringList parts = text.split(QLatin1Char('+'));
    ShortcutKeys keys;
    // split() yields at least one part even for empty text, so constLast() below has something to
    // return; keyNamed() then rejects the empty name.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<Qt::KeyboardModifier> modifier = modifierNamed(parts.at(i));
        // A repeated modifier is refused even under its other name, as in "Ctrl+Control+A".
        if (!modifier || keys.modifiers.testFlag(*modifier))
            throw invalid();
        keys.modifiers |= *modifier;
    }
    const std::optional<Qt::Key> key = keyNamed(parts.constLast());
    if (!key)
        throw invalid();
    keys.key = *key;
    return keys;
}

QString ShortcutKeys::toText() const {
    QStringList parts;
    for (const ModifierName &m : modifierNames) {
        if (modifiers.testFlag(m.modifier))
            parts.append(QLatin1String(m.name));
    }
    parts.append(keyName(key));
    return parts.join(QLatin1Char('+'));
}

} // namespace quolm::platform
