// The shared modal dialog: its width over wide and narrow windows, and
// Escape or the close button ending it except while it is busy.

#include "ui/widgets/ModalDialog.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace quolm::ui;

class TestModalDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widthFollowsTheWindow_data();
    void widthFollowsTheWindow();
    void escapeAndCloseCancelUnlessBusy_data();
    void escapeAndCloseCancelUnlessBusy();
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
    QTEST(dialog.width(), "dialogWidth");
    QVERIFY(dialog.isModal());
    QTRY_VERIFY(field->hasFocus());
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

QTEST_MAIN(TestModalDialog)
#include "tst_modaldialog.moc"
