/*
 * Checks that a timeline list reuses its row widgets when its data changes, marks at most one row
 * as current and gives each row a readable accessible name. The tests feed it small row lists,
 * then look the widgets up again by their numbered object names. Pointers taken before an update
 * are compared with those found after it, backed by guarded pointers that show whether a row was
 * deleted. The list is not shown in any test, so visibility is asked relative to the row.
 */
#include "ui/widgets/TimelineList.h"
#include "ui/widgets/TimelineRow.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace quolm::ui;

using Rows = QList<TimelineList::Row>;

namespace {

// Pass -1 for no current row; otherwise the index must be 0 to 2, as it is used unchecked.
Rows threeRows(int current) {
    Rows rows{
        {QStringLiteral("Order placed"), QStringLiteral("3 Mar 2025, 09:12"), false},
        {QStringLiteral("Team ready"), QStringLiteral("3 Mar 2025, 10:40"), false},
        {QStringLiteral("In progress"), QStringLiteral("3 Mar 2025, 11:05"), false},
    };
    if (current >= 0)
        rows[current].current = true;
    return rows;
}

// Returns the rows in index order and stops at the first number without a widget, so a row left
// behind after a gap is not seen here.
QList<TimelineRow *> rowsOf(const TimelineList &list) {
    QList<TimelineRow *> rows;
    for (int i = 0;; ++i) {
        auto *row = list.findChild<TimelineRow *>(QStringLiteral("timelineRow%1").arg(i));
        if (!row)
            return rows;
        rows.append(row);
    }
}

// Watches rows for deletion: a pointer compare alone could meet a new row
// made at a freed row's address.
QList<QPointer<TimelineRow>> watch(const QList<TimelineRow *> &rows) {
    // Each raw pointer becomes a QPointer, which turns null when its row is destroyed.
    return {rows.begin(), rows.end()};
}

bool allAlive(const QList<QPointer<TimelineRow>> &rows) {
    return std::all_of(rows.begin(), rows.end(),
                       [](const QPointer<TimelineRow> &row) { return !row.isNull(); });
}

// The flag is read as a Qt property by name; a row without that property would read as false.
QList<bool> currentFlags(const TimelineList &list) {
    QList<bool> flags;
    for (TimelineRow *row : rowsOf(list))
        flags.append(row->property("current").toBool());
    return flags;
}

} // namespace

class TestTimelineList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameCountUpdatesRowsInPlace();
    void growingAndShrinkingChangeOnlyTheDifference();
    void oneCurrentRowCarriesTheMarker_data();
    void oneCurrentRowCarriesTheMarker();
    void rowsAreReadAsLabelTimeAndMarker();
};

void TestTimelineList::sameCountUpdatesRowsInPlace() {
    TimelineList list;
    list.setCurrentMarkerText(QStringLiteral("Current"));
    list.setRows(threeRows(1));
    const QList<TimelineRow *> before = rowsOf(list);
    QCOMPARE(before.size(), 3);
    const auto watched = watch(before);

    // One update changes a label in row 0, a time in row 2, and moves the current mark from row 1
    // to row 2.
    Rows changed = threeRows(2);
    changed[0].label = QStringLiteral("Order confirmed");
    changed[2].time = QStringLiteral("3 Mar 2025, 11:30");
    list.setRows(changed);

    QVERIFY(allAlive(watched));
    // Meaningful only after the check above: with the old rows alive, equal pointers must be the
    // same widgets.
    QCOMPARE(rowsOf(list), before);
    QCOMPARE(before[0]->labelText()->text(), QStringLiteral("Order confirmed"));
    QCOMPARE(before[2]->timeText()->text(), QStringLiteral("3 Mar 2025, 11:30"));
    QCOMPARE(currentFlags(list), (QList<bool>{false, false, true}));
}

void TestTimelineList::growingAndShrinkingChangeOnlyTheDifference() {
    TimelineList list;
    list.setRows(threeRows(-1));
    const QList<TimelineRow *> first = rowsOf(list);
    const auto watched = watch(first);

    Rows five = threeRows(-1);
    five.append({QStringLiteral("Target reached"), QStringLiteral("4 Mar 2025, 18:00"), false});
    five.append({QStringLiteral("Completed"), QStringLiteral("4 Mar 2025, 18:30"), true});
    list.setRows(five);
    const QList<TimelineRow *> grown = rowsOf(list);
    QCOMPARE(grown.size(), 5);
    QVERIFY(allAlive(watched));
    // The two new rows are added after the three old ones, which keep their places.
    QCOMPARE(grown.mid(0, 3), first);
    QCOMPARE(grown[4]->labelText()->text(), QStringLiteral("Completed"));
    QCOMPARE(list.count(), 5);

    // Shrinks from five rows to two and makes the first one current, so removal and refresh happen
    // in the same call.
    list.setRows(threeRows(0).mid(0, 2));
    QVERIFY(allAlive(watched.mid(0, 2)));
    // No event loop runs in between, so the surplus row must be gone when setRows returns; a
    // deletion left pending would fail here.
    QVERIFY(watched[2].isNull());
    QCOMPARE(rowsOf(list), first.mid(0, 2));
    // Counts by type, not by name, and so catches a leftover row that rowsOf would miss.
    QCOMPARE(list.findChildren<TimelineRow *>().size(), 2);
    QCOMPARE(currentFlags(list), (QList<bool>{true, false}));

    list.setRows({});
    QVERIFY(list.findChildren<TimelineRow *>().isEmpty());
}

void TestTimelineList::oneCurrentRowCarriesTheMarker_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QList<bool>>("current");
    QTest::newRow("middle") << threeRows(1) << QList<bool>{false, true, false};
    QTest::newRow("none") << threeRows(-1) << QList<bool>{false, false, false};
    Rows two = threeRows(0);
    // Rows 0 and 2 are both marked; the expected flags keep row 0 alone.
    two[2].current = true;
    // Only the first entry marked current is shown as current.
    QTest::newRow("two marked") << two << QList<bool>{true, false, false};
}

void TestTimelineList::oneCurrentRowCarriesTheMarker() {
    QFETCH(Rows, rows);
    QFETCH(QList<bool>, current);
    TimelineList list;
    list.setCurrentMarkerText(QStringLiteral("Current"));
    // From another current row, so a refresh has to clear a flag as well.
    list.setRows(threeRows(2));
    list.setRows(rows);
    QCOMPARE(currentFlags(list), current);
    const QList<TimelineRow *> widgets = rowsOf(list);
    for (int i = 0; i < widgets.size(); ++i) {
        QLabel *marker = widgets[i]->markerText();
        // isVisible() would be false for all markers because the list is not shown; isVisibleTo
        // tells whether the marker would appear once its row does.
        QCOMPARE(marker->isVisibleTo(widgets[i]), current[i]);
        QCOMPARE(marker->text(), current[i] ? QStringLiteral("Current") : QString());
    }
}

void TestTimelineList::rowsAreReadAsLabelTimeAndMarker() {
    TimelineList list;
    list.setRows(threeRows(1));
    // Set after the rows, the reverse of the other tests, so the text has to reach a row that
    // already exists.
    list.setCurrentMarkerText(QStringLiteral("Current"));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(face->role(), QAccessible::List);
    QAccessibleInterface *row0 = QAccessible::queryAccessibleInterface(rowsOf(list)[0]);
    QAccessibleInterface *row1 = QAccessible::queryAccessibleInterface(rowsOf(list)[1]);
    QCOMPARE(row0->role(), QAccessible::ListItem);
    QCOMPARE(row0->text(QAccessible::Name), QStringLiteral("Order placed, 3 Mar 2025, 09:12"));
    // Parts are joined with a comma and a space; row 0, which is not current, ends after its time
    // with no empty marker part.
    QCOMPARE(row1->text(QAccessible::Name), QStringLiteral("Team ready, 3 Mar 2025, 10:40, Current"));

    // A new marker text reaches the current row without new rows.
    list.setCurrentMarkerText(QStringLiteral("Сейчас"));
    // Asked of the interface fetched before the change, so the name must follow the new marker
    // text.
    QCOMPARE(row1->text(QAccessible::Name), QStringLiteral("Team ready, 3 Mar 2025, 10:40, Сейчас"));
    QCOMPARE(rowsOf(list)[1]->markerText()->text(), QStringLiteral("Сейчас"));
}

QTEST_MAIN(TestTimelineList)
#include "tst_timelinelist.moc"
