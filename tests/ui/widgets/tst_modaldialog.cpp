// The shared modal dialog: the backdrop over its window and the panel's
// width, Escape, the close button and a press on the backdrop ending it
// except while it is busy, the keyboard kept inside the panel, the focus
// given back once it closes, and what assistive technology hears of it.
//
// Keys and mouse presses go to the dialog's window as the window system
// would send them, so they reach the control under the pointer or holding
// the focus and climb from there.

#include "ui/widgets/ModalDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace quolm::ui;

namespace {

// A view with two buttons, the first holding the focus, and a dialog over it
// asking with a field and two buttons; after those, a disabled and a hidden
// button that Tab must pass over.
struct Stage {
    QWidget window;
    QPushButton *before = new QPushButton(QStringLiteral("Before"), &window);
    QPushButton *elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
    std::unique_ptr<ModalDialog> dialog;
    QLineEdit *field = nullptr;
    QPushButton *cancel = nullptr;
    QPushButton *confirm = nullptr;

    explicit Stage(bool withControls = true) {
        before->move(20, 20);
        elsewhere->move(20, 60);
        window.setGeometry(100, 80, 800, 600);
        window.show();
        window.activateWindow();
        before->setFocus();
        dialog = std::make_unique<ModalDialog>(QStringLiteral("Delete the draft?"), &window);
        if (!withControls) {
            dialog->body()->addWidget(new QLabel(QStringLiteral("Nothing to choose here.")));
            return;
        }
        field = new QLineEdit;
        cancel = new QPushButton(QStringLiteral("Keep"));
        confirm = new QPushButton(QStringLiteral("Delete"));
        auto *disabled = new QPushButton(QStringLiteral("Unavailable"));
        disabled->setEnabled(false);
        auto *hidden = new QPushButton(QStringLiteral("Hidden"));
        dialog->body()->addWidget(new QLabel(QStringLiteral("The text you typed goes away.")));
        dialog->body()->addWidget(field);
        dialog->body()->addWidget(cancel);
        dialog->body()->addWidget(confirm);
        dialog->body()->addWidget(disabled);
        dialog->body()->addWidget(hidden);
        hidden->hide();
    }

    bool opened(QWidget *focus = nullptr) {
        dialog->present(focus);
        return QTest::qWaitForWindowExposed(dialog.get());
    }

    QWindow *handle() const { return dialog->windowHandle(); }
    // A point on the backdrop, well outside the panel.
    static QPoint backdrop() { return {10, 10}; }
};

} // namespace

class TestModalDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widthFollowsTheWindow_data();
    void widthFollowsTheWindow();
    void coversItsWindowWhereverItGoes();
    void withoutAWindowItCoversTheScreen();
    void escapeAndCloseCancelUnlessBusy_data();
    void escapeAndCloseCancelUnlessBusy();
    void escapeFromTheFocusedControl_data();
    void escapeFromTheFocusedControl();
    void pressOnTheBackdrop_data();
    void pressOnTheBackdrop();
    void opensOnTheFirstControl();
    void tabStaysInsideThePanel_data();
    void tabStaysInsideThePanel();
    void withoutControlsTheDialogHoldsTheFocus();
    void focusGoesBackOnceClosed_data();
    void focusGoesBackOnceClosed();
    void focusedWidgetGoneWhileOpen();
    void readAsADialogNamedByItsTitle();
};

void TestModalDialog::widthFollowsTheWindow_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("dialogWidth");
    QTest::newRow("wide") << 1280 << 400;
    QTest::newRow("just wide enough") << 445 << 400;
    QTest::newRow("narrow") << 300 << 270;
}

void TestModalDialog::widthFollowsTheWindow() {
    QFETCH(int, windowWidth);
    QWidget window;
    window.resize(windowWidth, 600);
    window.show();
    ModalDialog dialog(&window);
    auto *field = new QLineEdit(&dialog);
    dialog.body()->addWidget(field);
    dialog.present(field);
    QTEST(dialog.panel()->width(), "dialogWidth");
    QVERIFY(dialog.isModal());
    QTRY_VERIFY(field->hasFocus());
}

// The backdrop lies exactly over its window and goes where the window goes;
// the panel keeps to the middle at the width for the window's new size.
void TestModalDialog::coversItsWindowWhereverItGoes() {
    Stage stage;
    QVERIFY(stage.opened());
    ModalDialog &dialog = *stage.dialog;
    QCOMPARE(dialog.geometry(), stage.window.geometry());
    QCOMPARE(dialog.panel()->geometry().center().x(), dialog.rect().center().x());

    stage.window.setGeometry(40, 30, 360, 500);
    QTRY_COMPARE(dialog.geometry(), QRect(40, 30, 360, 500));
    QTRY_COMPARE(dialog.panel()->width(), ModalDialog::widthFor(360));
    QTRY_COMPARE(dialog.panel()->geometry().center().x(), dialog.rect().center().x());
    QVERIFY(dialog.rect().contains(dialog.panel()->geometry()));

    // Closed, it no longer follows.
    dialog.reject();
    stage.window.setGeometry(60, 50, 700, 500);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.geometry(), QRect(40, 30, 360, 500));
}

void TestModalDialog::withoutAWindowItCoversTheScreen() {
    ModalDialog dialog(QStringLiteral("Sign in again?"), nullptr);
    auto *button = new QPushButton(QStringLiteral("Sign in"));
    dialog.body()->addWidget(button);
    dialog.present();
    const QRect screen = dialog.screen()->availableGeometry();
    QCOMPARE(dialog.geometry(), screen);
    QCOMPARE(dialog.panel()->width(), ModalDialog::widthFor(screen.width()));
    QTRY_COMPARE(QApplication::focusWidget(), button);
    dialog.reject();
    QVERIFY(!dialog.isVisible());
}

void TestModalDialog::escapeAndCloseCancelUnlessBusy_data() {
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("busy");
    QTest::newRow("Escape") << true << false;
    QTest::newRow("Escape while busy") << true << true;
    QTest::newRow("close") << false << false;
    QTest::newRow("close while busy") << false << true;
}

void TestModalDialog::escapeAndCloseCancelUnlessBusy() {
    QFETCH(bool, escape);
    QFETCH(bool, busy);
    QWidget window;
    window.show();
    ModalDialog dialog(&window);
    dialog.body()->addWidget(new QLineEdit(&dialog));
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.present();
    dialog.setBusy(busy);
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        dialog.close();
    QCOMPARE(dialog.isVisible(), busy);
    QCOMPARE(rejected.size(), busy ? 0 : 1);
    // Once the work ends, the way out is open again.
    dialog.setBusy(false);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestModalDialog::escapeFromTheFocusedControl_data() {
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << false;
    QTest::newRow("busy") << true;
}

// Escape pressed in the field reaches the dialog; while busy it ends there
// without anything happening, and goes no further either.
void TestModalDialog::escapeFromTheFocusedControl() {
    QFETCH(bool, busy);
    Stage stage;
    QVERIFY(stage.opened(stage.field));
    QTRY_VERIFY(stage.field->hasFocus());
    stage.dialog->setBusy(busy);
    QSignalSpy rejected(stage.dialog.get(), &QDialog::rejected);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(stage.field, &escape);
    QVERIFY(escape.isAccepted());
    QCOMPARE(rejected.size(), busy ? 0 : 1);
    QCOMPARE(stage.dialog->isVisible(), busy);
}

void TestModalDialog::pressOnTheBackdrop_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("startsInside");
    QTest::addColumn<bool>("closes");
    QTest::newRow("on the backdrop") << false << false << true;
    QTest::newRow("on the backdrop while busy") << true << false << false;
    QTest::newRow("inside the panel, released on the backdrop") << false << true << false;
}

void TestModalDialog::pressOnTheBackdrop() {
    QFETCH(bool, busy);
    QFETCH(bool, startsInside);
    Stage stage;
    QVERIFY(stage.opened());
    ModalDialog &dialog = *stage.dialog;
    dialog.setBusy(busy);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // The title takes no press, so one there climbs to the panel and on.
    const QPoint start = startsInside ? dialog.titleLabel()->mapTo(&dialog, QPoint(4, 4)) : Stage::backdrop();
    QCOMPARE(dialog.childAt(start) != nullptr, startsInside);
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, start);
    QTest::mouseMove(stage.handle(), Stage::backdrop());
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, Stage::backdrop());
    QFETCH(bool, closes);
    QCOMPARE(rejected.size(), closes ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !closes);
}

// Named or not, the focus starts inside the panel.
void TestModalDialog::opensOnTheFirstControl() {
    {
        Stage stage;
        QVERIFY(stage.opened());
        QTRY_COMPARE(QApplication::focusWidget(), stage.field);
    }
    {
        Stage stage;
        QVERIFY(stage.opened(stage.confirm));
        QTRY_COMPARE(QApplication::focusWidget(), stage.confirm);
    }
}

void TestModalDialog::tabStaysInsideThePanel_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("to");
    QTest::newRow("Tab moves on") << "field" << false << "cancel";
    QTest::newRow("Tab on the last goes to the first") << "confirm" << false << "field";
    QTest::newRow("Shift+Tab on the first goes to the last") << "field" << true << "confirm";
    QTest::newRow("Shift+Tab moves back") << "confirm" << true << "cancel";
}

void TestModalDialog::tabStaysInsideThePanel() {
    QFETCH(QString, from);
    QFETCH(bool, backwards);
    Stage stage;
    const QHash<QString, QWidget *> controls{
        {QStringLiteral("field"), stage.field},
        {QStringLiteral("cancel"), stage.cancel},
        {QStringLiteral("confirm"), stage.confirm},
    };
    QVERIFY(stage.opened(controls.value(from)));
    QTRY_COMPARE(QApplication::focusWidget(), controls.value(from));
    QCOMPARE(stage.dialog->focusableControls(), (QList<QWidget *>{stage.field, stage.cancel, stage.confirm}));
    if (backwards)
        QTest::keyClick(stage.handle(), Qt::Key_Tab, Qt::ShiftModifier);
    else
        QTest::keyClick(stage.handle(), Qt::Key_Tab);
    QFETCH(QString, to);
    QCOMPARE(QApplication::focusWidget(), controls.value(to));
}

// With nothing to focus in the panel the dialog takes the focus itself and
// keeps it through Tab, so Escape still reaches it.
void TestModalDialog::withoutControlsTheDialogHoldsTheFocus() {
    Stage stage(false);
    QVERIFY(stage.opened());
    QVERIFY(stage.dialog->focusableControls().isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), stage.dialog.get());
    QTest::keyClick(stage.handle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), stage.dialog.get());
    QTest::keyClick(stage.handle(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), stage.dialog.get());
    QTest::keyClick(stage.handle(), Qt::Key_Escape);
    QVERIFY(!stage.dialog->isVisible());
}

void TestModalDialog::focusGoesBackOnceClosed_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("backdrop") << "backdrop";
    QTest::newRow("answered") << "accept";
    QTest::newRow("window closed") << "close";
}

// The focus goes back to the control that had it when the dialog opened,
// even when something moved the window's focus while the dialog was open.
void TestModalDialog::focusGoesBackOnceClosed() {
    QFETCH(QString, way);
    Stage stage;
    QTRY_COMPARE(QApplication::focusWidget(), stage.before);
    QVERIFY(stage.opened());
    QTRY_COMPARE(QApplication::focusWidget(), stage.field);
    stage.elsewhere->setFocus();
    if (way == QLatin1String("escape"))
        QTest::keyClick(stage.handle(), Qt::Key_Escape);
    else if (way == QLatin1String("backdrop"))
        QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, Stage::backdrop());
    else if (way == QLatin1String("accept"))
        stage.dialog->accept();
    else
        stage.dialog->close();
    QVERIFY(!stage.dialog->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), stage.before);
}

// The control that had the focus went away while the dialog was open:
// closing gives the focus to nothing that is gone.
void TestModalDialog::focusedWidgetGoneWhileOpen() {
    Stage stage;
    QTRY_COMPARE(QApplication::focusWidget(), stage.before);
    QVERIFY(stage.opened());
    delete stage.before;
    stage.dialog->reject();
    QVERIFY(!stage.dialog->isVisible());
    QTRY_VERIFY(QApplication::focusWidget() != stage.field);
}

void TestModalDialog::readAsADialogNamedByItsTitle() {
    Stage stage;
    ModalDialog &dialog = *stage.dialog;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&dialog);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Delete the draft?"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete the draft?"));
    QAccessibleInterface *title = QAccessible::queryAccessibleInterface(dialog.titleLabel());
    QCOMPARE(title->role(), QAccessible::Heading);
    QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Delete the draft?"));
    QVERIFY(stage.opened());
    QVERIFY(dialog.titleLabel()->isVisible());
    // Tab never lands on the dialog itself while its panel has controls.
    QCOMPARE(dialog.focusPolicy(), Qt::NoFocus);

    dialog.setTitle(QStringLiteral("Keep the draft?"));
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Keep the draft?"));
    QCOMPARE(title->text(QAccessible::Name), QStringLiteral("Keep the draft?"));
    dialog.setTitle(QString());
    QVERIFY(!dialog.titleLabel()->isVisible());
}

QTEST_MAIN(TestModalDialog)
#include "tst_modaldialog.moc"
