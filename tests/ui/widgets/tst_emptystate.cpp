// The empty state: what assistive technology reads of it, and its one action,
// the block's own button or the caller's control, answering once per click.

#include "ui/widgets/EmptyState.h"

#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm::ui;

class TestEmptyState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readAsAHeadingWithItsDescription();
    void ownActionAnswersOncePerClick();
    void callersActionTakesItsPlace();
};

void TestEmptyState::readAsAHeadingWithItsDescription() {
    EmptyState state;
    state.setTitle(QStringLiteral("No active order"));
    state.setDescription(QStringLiteral("Choose a service or ask support to help you decide."));
    state.show();
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(state.titleLabel());
    QCOMPARE(title->role(), QAccessible::Heading);
    QCOMPARE(title->text(QAccessible::Name), QStringLiteral("No active order"));
    QAccessibleInterface *block = QAccessible::queryAccessibleInterface(&state);
    QCOMPARE(block->text(QAccessible::Name), QStringLiteral("No active order"));
    QCOMPARE(block->text(QAccessible::Description),
             QStringLiteral("Choose a service or ask support to help you decide."));
    QVERIFY(state.descriptionLabel()->isVisible());
    // The description is optional: none, no line.
    state.setDescription(QString());
    QVERIFY(!state.descriptionLabel()->isVisible());
    QVERIFY(block->text(QAccessible::Description).isEmpty());
}

// Setting the text again renames the same button; it is still one action
// with one answer per click.
void TestEmptyState::ownActionAnswersOncePerClick() {
    EmptyState state;
    QSignalSpy triggered(&state, &EmptyState::actionTriggered);
    state.setActionText(QStringLiteral("View price list"));
    QPointer<QPushButton> button = qobject_cast<QPushButton *>(state.action());
    QVERIFY(button);
    state.setActionText(QStringLiteral("Prices & plans"));
    QVERIFY(button);
    QCOMPARE(state.action(), button.data());
    QCOMPARE(state.findChildren<QPushButton *>().size(), 1);
    QCOMPARE(button->accessibleName(), QStringLiteral("Prices & plans"));
    // "&" stays a character on the button.
    QCOMPARE(button->text(), QStringLiteral("Prices && plans"));
    button->click();
    QCOMPARE(triggered.size(), 1);
    // No text, no action.
    state.setActionText(QString());
    QVERIFY(!state.action());
    QVERIFY(state.findChildren<QPushButton *>().isEmpty());
}

// The caller's control replaces the block's own button, which goes away and
// answers no more; a text later replaces the caller's control in turn.
void TestEmptyState::callersActionTakesItsPlace() {
    EmptyState state;
    QSignalSpy triggered(&state, &EmptyState::actionTriggered);
    state.setActionText(QStringLiteral("View price list"));
    QPointer<QWidget> own = state.action();
    auto *mine = new QPushButton(QStringLiteral("Ask support"));
    state.setAction(mine);
    QCOMPARE(state.action(), mine);
    QCOMPARE(mine->parentWidget(), &state);
    QVERIFY(own.isNull());
    mine->click();
    QCOMPARE(triggered.size(), 0);

    QPointer<QPushButton> callers = mine;
    state.setActionText(QStringLiteral("View price list"));
    QVERIFY(callers.isNull());
    qobject_cast<QPushButton *>(state.action())->click();
    QCOMPARE(triggered.size(), 1);
}

QTEST_MAIN(TestEmptyState)
#include "tst_emptystate.moc"
