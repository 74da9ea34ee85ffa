#include "ui/widgets/TimelineList.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/TimelineRow.h"

#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(TimelineList *list) {
    return new QAccessibleWidget(list, QAccessible::List);
}

} // namespace

TimelineList::TimelineList(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this)) {
    installAccessibleFactory<TimelineList, &accessibleFor>();
    setProperty("role", QStringLiteral("timeline"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Rows keep their height when the list is given more.
    m_layout->addStretch(1);
}

void TimelineList::setRows(const QList<Row> &rows) {
    m_rows = rows;
    while (m_rowWidgets.size() > m_rows.size())
        delete m_rowWidgets.takeLast();
    while (m_rowWidgets.size() < m_rows.size()) {
        auto *row = new TimelineRow(this);
        row->setObjectName(QStringLiteral("timelineRow%1").arg(m_rowWidgets.size()));
        m_layout->insertWidget(int(m_rowWidgets.size()), row);
        m_rowWidgets.append(row);
    }
    apply();
}

void TimelineList::setCurrentMarkerText(const QString &text) {
    if (text == m_marker)
        return;
    m_marker = text;
    apply();
}

void TimelineList::apply() {
    bool currentSeen = false;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        const bool current = row.current && !currentSeen;
        currentSeen = currentSeen || current;
        m_rowWidgets[i]->setContent(row.label, row.time, current, m_marker);
        m_rowWidgets[i]->setLast(i == m_rows.size() - 1);
    }
}

} // namespace quolm::ui
