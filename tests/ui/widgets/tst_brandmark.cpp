// The brand block and the panda alone: the embedded artwork found, the sizes
// the layout relies on, and the texts assistive technology reads for them.

#include "ui/widgets/BrandImage.h"
#include "ui/widgets/BrandMark.h"

#include <QAccessible>
#include <QSvgRenderer>
#include <QTest>

using namespace quolm::ui;

class TestBrandMark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imagesAreFoundAndNamed_data();
    void imagesAreFoundAndNamed();
    void roleDefaultsToTheClientsBrand();
};

void TestBrandMark::imagesAreFoundAndNamed_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    // The panda inside the block reads as "Quolm" alone, while the word-mark and the standalone
    // panda carry the full "Quolm RARURI".
    QTest::newRow("panda of the block") << "panda" << QSize(32, 32) << "Quolm";
    QTest::newRow("word-mark of the block") << "wordmark" << QSize(132, 17) << "Quolm RARURI";
    QTest::newRow("panda alone, large") << "alone" << QSize(128, 128) << "Quolm RARURI";
}

void TestBrandMark::imagesAreFoundAndNamed() {
    QFETCH(QString, which);
    BrandMark mark;
    // "alone" matches neither comparison and falls through to makePanda, so a misspelt key in the
    // table would also end up testing the standalone panda.
    BrandImage *image = which == QLatin1String("panda") ? mark.panda()
                        : which == QLatin1String("wordmark")
                            ? mark.wordmark()
                            : BrandMark::makePanda(128, "Quolm RARURI", &mark);
    // A renderer is valid only once it has loaded an SVG document, so artwork that is not found
    // fails here instead of passing as a blank image of the right size.
    QVERIFY(image->renderer()->isValid());
    // QTEST compares with the current row's column of that name, so "size" needs no QFETCH.
    QTEST(image->size(), "size");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(image);
    QCOMPARE(accessible->role(), QAccessible::Graphic);
    QTEST(accessible->text(QAccessible::Name), "text");
}

void TestBrandMark::roleDefaultsToTheClientsBrand() {
    BrandMark mark;
    QCOMPARE(mark.brandRole(), QStringLiteral("raruri"));
    // The "role" property is a separate value from brandRole(): one reads "lumak-brand" while the
    // other reads "raruri".
    QCOMPARE(mark.property("role").toString(), QStringLiteral("lumak-brand"));
    mark.setBrandRole(QStringLiteral("quolm"));
    QCOMPARE(mark.brandRole(), QStringLiteral("quolm"));
}

QTEST_MAIN(TestBrandMark)
#include "tst_brandmark.moc"
