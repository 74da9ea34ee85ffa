#pragma once

#include <QAccessible>
#include <QLatin1String>

namespace quolm::ui {

// Makes assistive technology see every widget of class Widget through the
// interface Make answers, installed once per class, the first time one is
// built. Qt asks a factory for each class name up the hierarchy; only
// Widget's own name is answered, so a subclass keeps Qt's choice.
template <typename Widget, QAccessibleInterface *(*Make)(Widget *)> void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            auto *widget = qobject_cast<Widget *>(object);
            if (!widget || className != QLatin1String(Widget::staticMetaObject.className()))
                return nullptr;
            return Make(widget);
        });
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace quolm::ui
