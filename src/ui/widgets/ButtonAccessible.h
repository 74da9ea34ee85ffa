#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace quolm::ui {

// What assistive technology sees of one of our checkable buttons: the role
// of what the button is, its checked flag told as the state that flag stands
// for, and one action that does exactly what the person's click does. Qt's
// own interface calls every checkable button a check box whose "Toggle" only
// flips the flag, so code that answers the person's click never hears it.
class ButtonAccessible final : public QAccessibleWidget {
public:
    // What the button's checked flag means.
    enum class Meaning {
        Checked,  // an on/off switch
        Selected, // the current one of a set (a tab)
        Expanded, // content shown below (a disclosure)
        Pressed,  // a toggle button that stays down while on (a mute)
    };

    // `action` is one of QAccessibleActionInterface's names; it becomes the
    // default (first) action.
    ButtonAccessible(QAbstractButton *button, QAccessible::Role role, Meaning meaning, QString action);

    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    // Tells assistive technology that the state the checked flag stands for
    // changed; the button calls it on every `toggled`.
    static void notifyChanged(QAbstractButton *button, Meaning meaning);

private:
    QAbstractButton *button() const;

    Meaning m_meaning;
    QString m_action;
};

} // namespace quolm::ui
