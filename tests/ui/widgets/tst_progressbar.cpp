/*
 * Checks that a progress bar keeps its value within 0 to 100, reports it to accessibility clients
 * and paints it as a share of its width. Each test builds its own bar, so no state passes between
 * them. The range test is driven by a table; the others read one bar through its accessible
 * interface or a grabbed image.
 */
#include "ui/widgets/Palette.h"
#include "ui/widgets/ProgressBar.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

#include <limits>

using namespace quolm::ui;

class TestProgressBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valueIsKeptInRange_data();
    void valueIsKeptInRange();
    void accessibleValue();
    void fillCoversTheValue();
};

// Qt Test runs this first, then calls valueIsKeptInRange once per row.
void TestProgressBar::valueIsKeptInRange_data() {
    QTest::addColumn<double>("given");
    QTest::addColumn<double>("kept");
    QTest::newRow("inside") << 42.5 << 42.5;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("full") << 100.0 << 100.0;
    QTest::newRow("negative") << -3.0 << 0.0;
    QTest::newRow("over 100") << 250.0 << 100.0;
    // NaN fails every ordered comparison, so a clamp made of comparisons alone could let it
    // through.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100.0;
    QTest::newRow("minus infinite") << -std::numeric_limits<double>::infinity() << 0.0;
}

void TestProgressBar::valueIsKeptInRange() {
    QFETCH(double, given);
    QFETCH(double, kept);
    ProgressBar bar;
    // From a value in the middle, so a setter that ignores its input fails.
    bar.setValue(50);
    bar.setValue(given);
    QCOMPARE(bar.value(), kept);
}

void TestProgressBar::accessibleValue() {
    ProgressBar bar;
    bar.setAccessibleName(QStringLiteral("Service progress"));
    bar.setValue(64);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ProgressBar);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Service progress"));
    QAccessibleValueInterface *value = face->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 64.0);
    QCOMPARE(value->minimumValue().toDouble(), 0.0);
    QCOMPARE(value->maximumValue().toDouble(), 100.0);
    QCOMPARE(face->text(QAccessible::Value), QStringLiteral("64%"));

    // The interface fetched above is kept on purpose: it must report the bar's present value, here
    // 130 cut to 100, not one copied at the query.
    bar.setValue(130);
    QCOMPARE(value->currentValue().toDouble(), 100.0);
    // Assistive technology reads progress; it cannot set it.
    value->setCurrentValue(10.0);
    QCOMPARE(bar.value(), 100.0);
}

// The filled part spans the value's share of the width in the accent
// colour; the rest is the track.
void TestProgressBar::fillCoversTheValue() {
    ProgressBar bar;
    bar.resize(200, bar.sizeHint().height());
    QCOMPARE(bar.sizeHint().height(), 8);
    bar.setValue(25);
    // grab() paints the widget without showing it. At one image pixel per unit, 25% of 200 ends
    // the fill at x = 50, so 30 lies in the fill while 70 and 150 lie in the track.
    const QImage image = bar.grab().toImage();
    const int middle = image.height() / 2;
    QCOMPARE(image.pixelColor(30, middle), palette::accent);
    QCOMPARE(image.pixelColor(70, middle), palette::border);
    QCOMPARE(image.pixelColor(150, middle), palette::border);
}

QTEST_MAIN(TestProgressBar)
#include "tst_progressbar.moc"
