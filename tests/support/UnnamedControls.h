#pragma once

#include <QAccessible>
#include <QScrollBar>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace quolm::test {

// The controls under a widget that a keyboard reaches but assistive
// technology would read without a name: what a test of a whole view expects
// to be empty.
class UnnamedControls {
public:
    // "objectName ClassName" of each shown control that takes the focus and
    // has no accessible name. kinds, when given, gains the class name of every
    // control looked at, so a test can tell what was among them.
    static QStringList under(const QWidget &root, QSet<QString> *kinds = nullptr) {
        QStringList unnamed;
        const auto controls = root.findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus ||
                qobject_cast<QScrollBar *>(control) || control->focusProxy())
                continue;
            if (kinds)
                kinds->insert(QString::fromLatin1(control->metaObject()->className()));
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(control->objectName() + QLatin1Char(' ') + control->metaObject()->className());
        }
        return unnamed;
    }
};

} // namespace quolm::test
