#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quolm::ui {

// One entry of a TimelineList: a dot on the line that joins the entries,
// the entry's label and time and, on the current entry, a marker. The
// current entry carries the style property "current" = true. Assistive
// technology hears one list item named "label, time" (", marker").
class TimelineRow final : public QWidget {
    Q_OBJECT
public:
    explicit TimelineRow(QWidget *parent = nullptr);

    // Changes the texts and the state in place. The marker shows only while
    // the row is current.
    void setContent(const QString &label, const QString &time, bool current, const QString &marker);
    // The last row has no line below its dot.
    void setLast(bool last);

    bool isCurrent() const { return m_current; }
    QLabel *labelText() const { return m_label; }
    QLabel *timeText() const { return m_time; }
    QLabel *markerText() const { return m_marker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void alignDot();

    QVBoxLayout *m_rail;
    QWidget *m_line;
    QLabel *m_label;
    QLabel *m_time;
    QLabel *m_marker;
    bool m_current = false;
};

} // namespace quolm::ui
