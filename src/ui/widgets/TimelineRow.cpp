#include "ui/widgets/TimelineRow.h"

#include "ui/widgets/AccessibleFactory.h"
#include "ui/widgets/TextLabel.h"
#include "ui/widgets/Theme.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

namespace quolm::ui {
namespace {

QAccessibleInterface *accessibleFor(TimelineRow *row) {
    return new QAccessibleWidget(row, QAccessible::ListItem);
}

constexpr int dotSize = 10;

} // namespace

TimelineRow::TimelineRow(QWidget *parent)
    : QWidget(parent)
    , m_line(new QWidget(this))
    , m_label(TextLabel::make("timelineLabel", "timelineLabel", this))
    , m_time(TextLabel::make("timelineTime", "timelineTime", this))
    , m_marker(TextLabel::make("timelineMarker", "timelineMarker", this)) {
    installAccessibleFactory<TimelineRow, &accessibleFor>();
    setProperty("role", QStringLiteral("timelineRow"));
    setProperty("current", false);
    setAttribute(Qt::WA_StyledBackground);

    auto *dot = new QWidget(this);
    dot->setObjectName(QStringLiteral("timelineDot"));
    dot->setProperty("role", QStringLiteral("timelineDot"));
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setFixedSize(dotSize, dotSize);
    m_line->setObjectName(QStringLiteral("timelineLine"));
    m_line->setProperty("role", QStringLiteral("timelineLine"));
    m_line->setAttribute(Qt::WA_StyledBackground);
    m_line->setFixedWidth(2);
    m_line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // The line runs from the dot to the next row's dot.
    m_rail = new QVBoxLayout;
    m_rail->setSpacing(0);
    m_rail->addWidget(dot, 0, Qt::AlignHCenter);
    m_rail->addWidget(m_line, 1, Qt::AlignHCenter);
    m_label->installEventFilter(this);
    alignDot();

    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_marker->setWordWrap(false);
    m_marker->hide();
    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    head->addWidget(m_label);
    head->addWidget(m_marker, 0, Qt::AlignVCenter);
    head->addStretch(1);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 12);
    texts->setSpacing(2);
    texts->addLayout(head);
    texts->addWidget(m_time);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(m_rail);
    layout->addLayout(texts, 1);
}

void TimelineRow::setContent(const QString &label, const QString &time, bool current, const QString &marker) {
    m_label->setText(label);
    m_time->setText(time);
    m_time->setVisible(!time.isEmpty());
    m_marker->setText(current ? marker : QString());
    m_marker->setVisible(current && !marker.isEmpty());
    if (current != m_current) {
        m_current = current;
        Theme::setStyleProperty(this, "current", current);
    }
    QStringList parts;
    for (const QString &part : {label, time, current ? marker : QString()}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    setAccessibleName(parts.join(QLatin1String(", ")));
}

bool TimelineRow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_label && event->type() == QEvent::FontChange)
        alignDot();
    return QWidget::eventFilter(watched, event);
}

void TimelineRow::alignDot() {
    // Level with the middle of the label's first line, whatever the text
    // size.
    const int top = std::max(0, (QFontMetrics(m_label->font()).height() - dotSize) / 2);
    m_rail->setContentsMargins(0, top, 0, 0);
}

void TimelineRow::setLast(bool last) {
    m_line->setVisible(!last);
}

} // namespace quolm::ui
