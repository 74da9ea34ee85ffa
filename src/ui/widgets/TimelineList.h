#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace quolm::ui {

class TimelineRow;

// The entries of a timeline top to bottom, joined by a line, the current
// one highlighted and marked. A refresh changes the rows in place: with the
// same number of entries no row is made or dropped, so focus and scroll
// position survive it. Rows are named "timelineRow0", "timelineRow1", …
class TimelineList final : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString label;
        QString time;
        bool current = false;
    };

    explicit TimelineList(QWidget *parent = nullptr);

    // Only the first row marked current is shown as current.
    void setRows(const QList<Row> &rows);
    // The marker the current row shows ("Current").
    void setCurrentMarkerText(const QString &text);

    qsizetype count() const { return m_rowWidgets.size(); }
    TimelineRow *row(qsizetype index) const { return m_rowWidgets.value(index); }

private:
    void apply();

    QVBoxLayout *m_layout;
    QList<Row> m_rows;
    QList<TimelineRow *> m_rowWidgets;
    QString m_marker;
};

} // namespace quolm::ui
