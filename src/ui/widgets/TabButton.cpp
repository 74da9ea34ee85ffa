#include "ui/widgets/TabButton.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/ButtonAccessible.h"

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(TabButton *button) {
    return new ButtonAccessible(button, QAccessible::PageTab, ButtonAccessible::Meaning::Selected,
                                QAccessibleActionInterface::pressAction());
}

} // namespace

TabButton::TabButton(QWidget *parent)
    : QToolButton(parent) {
    installAccessibleFactory<TabButton, &accessibleFor>();
    setProperty("role", QStringLiteral("tab"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::toggled, this,
            [this] { ButtonAccessible::notifyChanged(this, ButtonAccessible::Meaning::Selected); });
}

void TabButton::setTabText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    QString shown = text;
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(shown);
    setAccessibleName(text);
}

} // namespace quolm::ui
