#include "ui/widgets/TabStrip.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/TabButton.h"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(TabStrip *strip) {
    return new QAccessibleWidget(strip, QAccessible::PageTabList);
}

} // namespace

TabStrip::TabStrip(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this)) {
    installAccessibleFactory<TabStrip, &accessibleFor>();
    setProperty("role", QStringLiteral("tabStrip"));
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    m_layout->setContentsMargins(3, 3, 3, 3);
    m_layout->setSpacing(2);
}

qsizetype TabStrip::indexOf(const QString &key) const {
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].key == key)
            return i;
    }
    return -1;
}

TabButton *TabStrip::button(const QString &key) const {
    const qsizetype index = indexOf(key);
    return index < 0 ? nullptr : m_tabs[index].button;
}

void TabStrip::addTab(const QString &key, const QString &text) {
    if (indexOf(key) >= 0)
        return setTabText(key, text);
    auto *button = new TabButton(this);
    if (!objectName().isEmpty())
        button->setObjectName(objectName() + QLatin1String("Tab_") + key);
    button->setTabText(text);
    button->installEventFilter(this);
    connect(button, &TabButton::clicked, this, [this, button] {
        for (qsizetype i = 0; i < m_tabs.size(); ++i) {
            if (m_tabs[i].button == button)
                return pickByPerson(i);
        }
    });
    m_tabs.append({key, button});
    m_layout->addWidget(button);
    updateFocusStops();
}

void TabStrip::setTabText(const QString &key, const QString &text) {
    if (TabButton *tab = button(key))
        tab->setTabText(text);
}

void TabStrip::setCurrent(const QString &key) {
    const qsizetype index = indexOf(key);
    if (index >= 0)
        select(index);
}

void TabStrip::select(qsizetype index) {
    m_current = m_tabs[index].key;
    // Every button's flag is set, not only the new one's: a click on the
    // current tab has already flipped it off.
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i].button->setChecked(i == index);
    updateFocusStops();
}

void TabStrip::pickByPerson(qsizetype index) {
    const bool changed = m_tabs[index].key != m_current;
    select(index);
    if (changed)
        Q_EMIT currentChanged(m_current);
}

void TabStrip::updateFocusStops() {
    // One stop in the focus chain: the current tab, or the first while none
    // is. The others still take focus from a click.
    qsizetype stop = indexOf(m_current);
    if (stop < 0)
        stop = 0;
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        m_tabs[i].button->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TabStrip::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress || m_tabs.isEmpty())
        return QWidget::eventFilter(watched, event);
    qsizetype from = -1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].button == watched)
            from = i;
    }
    if (from < 0)
        return QWidget::eventFilter(watched, event);

    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    const qsizetype count = m_tabs.size();
    // Right goes to the next tab in reading order, which is leftwards in a
    // right-to-left layout.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    qsizetype to;
    switch (key->key()) {
    case Qt::Key_Right:
        to = (from + forward + count) % count;
        break;
    case Qt::Key_Left:
        to = (from - forward + count) % count;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    pickByPerson(to);
    m_tabs[to].button->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace quolm::ui
