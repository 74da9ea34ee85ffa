/*
 * Drives a three-tab strip by mouse, keyboard, code and accessibility actions, and checks that its
 * current key, checked button, signal and focus agree. Each test builds a fresh Fixture, whose
 * strip starts with no current tab. Tests that follow focus must show the window and wait for it
 * to become active first; the others work on an unshown window. A signal spy counts changes, which
 * separates a user's pick, reported once, from a change made in code, which is silent.
 */
#include "ui/widgets/TabButton.h"
#include "ui/widgets/TabStrip.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quolm::ui;

namespace {

// A window with a button before the strip, so Tab can be followed into it.
struct Fixture {
    // Must stay the first member: members are initialised in this order, and the two below take
    // its address as their parent. It also deletes them, so the raw pointers need no cleanup.
    QWidget window;
    QToolButton *before = new QToolButton(&window);
    TabStrip *strip = new TabStrip(&window);

    Fixture() {
        auto *layout = new QVBoxLayout(&window);
        before->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(before);
        // tab() finds the buttons by names that begin with this one, such as ordersFilterTab_all,
        // so the two must change together.
        strip->setObjectName(QStringLiteral("ordersFilter"));
        layout->addWidget(strip);
        strip->addTab(QStringLiteral("all"), QStringLiteral("All"));
        strip->addTab(QStringLiteral("active"), QStringLiteral("Active"));
        strip->addTab(QStringLiteral("completed"), QStringLiteral("Completed"));
    }

    // Gives null for a key without a button. The tests use the result unchecked, so pass only a
    // key added in the constructor.
    TabButton *tab(const char *key) const {
        return strip->findChild<TabButton *>(QStringLiteral("ordersFilterTab_") + QLatin1String(key));
    }

    // Focus checks need an active window, because QApplication::focusWidget() is null while the
    // application has no focus. Returns false if the wait times out, so callers wrap it in
    // QVERIFY.
    bool show() {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// Collects every checked tab in a fixed order, so comparing with a one-key list also proves that
// the other two are unchecked.
QStringList checkedKeys(const Fixture &f) {
    QStringList keys;
    for (const char *key : {"all", "active", "completed"}) {
        if (f.tab(key)->isChecked())
            keys << QLatin1String(key);
    }
    return keys;
}

} // namespace

class TestTabStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clickPicksTheTabOnce();
    void settingFromCodeIsSilent();
    void arrowKeysMoveAndPick_data();
    void arrowKeysMoveAndPick();
    void tabKeyEntersAtTheCurrentTabOnly();
    void accessibleTabsAndSelection();
    void textChangesInPlace();
};

void TestTabStrip::clickPicksTheTabOnce() {
    Fixture f;
    f.strip->setCurrent(QStringLiteral("all"));
    QSignalSpy changed(f.strip, &TabStrip::currentChanged);

    QTest::mouseClick(f.tab("active"), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("active"));
    QCOMPARE(f.strip->current(), QStringLiteral("active"));
    QCOMPARE(checkedKeys(f), QStringList{QStringLiteral("active")});

    // The current tab clicked again stays current and reports nothing.
    QTest::mouseClick(f.tab("active"), Qt::LeftButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(checkedKeys(f), QStringList{QStringLiteral("active")});
}

void TestTabStrip::settingFromCodeIsSilent() {
    Fixture f;
    QSignalSpy changed(f.strip, &TabStrip::currentChanged);
    // Adding tabs does not select one: the current key stays empty until it is set or picked.
    QCOMPARE(f.strip->current(), QString());
    QVERIFY(checkedKeys(f).isEmpty());

    f.strip->setCurrent(QStringLiteral("completed"));
    QCOMPARE(f.strip->current(), QStringLiteral("completed"));
    QCOMPARE(checkedKeys(f), QStringList{QStringLiteral("completed")});
    f.strip->setCurrent(QStringLiteral("all"));
    QCOMPARE(checkedKeys(f), QStringList{QStringLiteral("all")});
    // A key the strip does not have changes nothing.
    f.strip->setCurrent(QStringLiteral("archived"));
    QCOMPARE(f.strip->current(), QStringLiteral("all"));
    QCOMPARE(checkedKeys(f), QStringList{QStringLiteral("all")});
    // The spy has watched all three setCurrent calls, including the one with the unknown key.
    QCOMPARE(changed.size(), 0);
}

// Right/Left move to the neighbour and pick it, wrapping at the ends;
// Home/End go to the first and last tab.
void TestTabStrip::arrowKeysMoveAndPick_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    QTest::newRow("right") << "all" << int(Qt::Key_Right) << "active";
    QTest::newRow("left") << "completed" << int(Qt::Key_Left) << "active";
    QTest::newRow("right wraps to the first") << "completed" << int(Qt::Key_Right) << "all";
    QTest::newRow("left wraps to the last") << "all" << int(Qt::Key_Left) << "completed";
    QTest::newRow("home") << "completed" << int(Qt::Key_Home) << "all";
    QTest::newRow("end") << "all" << int(Qt::Key_End) << "completed";
}

void TestTabStrip::arrowKeysMoveAndPick() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    Fixture f;
    f.strip->setCurrent(from);
    QVERIFY(f.show());
    f.strip->button(from)->setFocus();
    // Created after the starting tab is set, so that only the key press can be counted.
    QSignalSpy changed(f.strip, &TabStrip::currentChanged);

    QTest::keyClick(f.strip->button(from), Qt::Key(key));
    // Moving and picking are one change: a key press that wraps from one end to the other must not
    // report the tabs between.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), to);
    QCOMPARE(f.strip->current(), to);
    QCOMPARE(checkedKeys(f), QStringList{to});
    QCOMPARE(QApplication::focusWidget(), f.strip->button(to));
}

// The strip is one stop in the focus chain, at the current tab (or the
// first while none is current), the way it stays after arrow keys.
void TestTabStrip::tabKeyEntersAtTheCurrentTabOnly() {
    Fixture f;
    QVERIFY(f.show());
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    // No tab is current yet, so focus enters at the first one.
    QCOMPARE(QApplication::focusWidget(), f.tab("all"));

    f.strip->setCurrent(QStringLiteral("completed"));
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.tab("completed"));
    // Tab leaves the strip rather than visiting the other tabs.
    QTest::keyClick(f.tab("completed"), Qt::Key_Tab);
    // The button and the strip are the only two stops in this window, so Tab from the strip wraps
    // round to the button.
    QCOMPARE(QApplication::focusWidget(), f.before);

    QTest::keyClick(f.before, Qt::Key_Tab);
    // The arrow key must move the strip's single stop as well: Left goes from completed to active,
    // Backtab leaves, and the next Tab has to come back to active, not completed.
    QTest::keyClick(f.tab("completed"), Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), f.tab("active"));
    QTest::keyClick(f.tab("active"), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), f.before);
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f.tab("active"));
}

void TestTabStrip::accessibleTabsAndSelection() {
    Fixture f;
    f.strip->setCurrent(QStringLiteral("active"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(f.strip);
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::PageTabList);
    QCOMPARE(list->childCount(), 3);

    const QStringList names{QStringLiteral("All"), QStringLiteral("Active"), QStringLiteral("Completed")};
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface *tab = list->child(i);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QCOMPARE(tab->text(QAccessible::Name), names[i]);
        // The state flag is a bit field of a wider integer type; the cast gives QCOMPARE two bools
        // to compare.
        QCOMPARE(bool(tab->state().selected), i == 1);
    }

    // The press action picks a tab as a click does, and says so.
    QSignalSpy changed(f.strip, &TabStrip::currentChanged);
    QAccessibleInterface *completed = list->child(2);
    completed->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("completed"));
    // Read through the interfaces obtained before the action, so the state has to be live.
    QVERIFY(completed->state().selected);
    QVERIFY(!list->child(1)->state().selected);
}

void TestTabStrip::textChangesInPlace() {
    Fixture f;
    f.strip->setCurrent(QStringLiteral("active"));
    QVERIFY(f.show());
    f.tab("active")->setFocus();
    // Kept to compare pointers later: equal lists mean that no button was replaced, and that
    // adding "all" again made no fourth one.
    const QList<TabButton *> before = f.strip->findChildren<TabButton *>();

    f.strip->setTabText(QStringLiteral("active"), QStringLiteral("Активные"));
    f.strip->setTabText(QStringLiteral("completed"), QStringLiteral("Q&A"));
    // Adding a key again only renames it.
    f.strip->addTab(QStringLiteral("all"), QStringLiteral("Все"));

    QCOMPARE(f.strip->findChildren<TabButton *>(), before);
    // Rebuilding the strip on a language change would drop the keyboard user's focus; renaming in
    // place keeps it.
    QCOMPARE(QApplication::focusWidget(), f.tab("active"));
    QVERIFY(f.tab("active")->isChecked());
    QCOMPARE(f.tab("active")->accessibleName(), QStringLiteral("Активные"));
    QCOMPARE(f.tab("all")->accessibleName(), QStringLiteral("Все"));
    // An ampersand is a character of the text, not a shortcut mark.
    QCOMPARE(f.tab("completed")->accessibleName(), QStringLiteral("Q&A"));
    // Qt buttons take a single ampersand as a shortcut mark, so the button's own text doubles it
    // while the accessible name keeps the plain form.
    QCOMPARE(f.tab("completed")->text(), QStringLiteral("Q&&A"));
}

QTEST_MAIN(TestTabStrip)
#include "tst_tabstrip.moc"
