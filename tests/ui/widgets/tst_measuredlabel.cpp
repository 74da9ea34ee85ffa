/*
 * Holds MeasuredLabel to the answers of a plain QLabel. Both labels start with the same text and
 * word wrap in one window, are measured, get the same change and are measured again. Each table
 * row is a function making one change that can affect the measurements, so a new property that
 * matters to them needs a new row. Answers gathers the measurements into one value that QCOMPARE
 * can compare and print.
 */
#include "ui/widgets/MeasuredLabel.h"

#include <QFrame>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace quolm::ui;

using Change = std::function<void(QLabel &label, QWidget &buddy)>;
// QTest keeps column values by meta type, so the function type must be declared before addColumn
// and QFETCH can use it.
Q_DECLARE_METATYPE(Change)

namespace {

const QString paragraph = QStringLiteral(
    "Follow every order live: its status, its timeline and the team working on it, with chat in "
    "your own language and voice when the match starts.");

// The widths a layout asks about: narrow enough to wrap every word, a
// column, a wide window.
constexpr int widths[] = {24, 180, 420, 1200};

struct Answers {
    QSize size;
    QSize minimum;
    QList<int> heights;

    // Compares both sizes and the whole list of heights, so a difference at a single width fails
    // the test.
    bool operator==(const Answers &) const = default;
};

// Taking a QLabel reference lets one function ask both labels; the virtual calls still reach what
// MeasuredLabel overrides.
Answers answersOf(const QLabel &label) {
    Answers answers{label.sizeHint(), label.minimumSizeHint(), {}};
    for (int width : widths)
        answers.heights.append(label.heightForWidth(width));
    return answers;
}

// QCOMPARE picks this up to print both sides of a mismatch and frees the result with delete[],
// hence the copy from qstrdup. The heights follow the order of the widths array.
char *toString(const Answers &answers) {
    QString text = QStringLiteral("size %1x%2 minimum %3x%4 heights")
                       .arg(answers.size.width())
                       .arg(answers.size.height())
                       .arg(answers.minimum.width())
                       .arg(answers.minimum.height());
    for (int height : answers.heights)
        text += QLatin1Char(' ') + QString::number(height);
    return qstrdup(qPrintable(text));
}

} // namespace

class TestMeasuredLabel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersFollowWhatTheyDependOn_data();
    void answersFollowWhatTheyDependOn();
};

void TestMeasuredLabel::answersFollowWhatTheyDependOn_data() {
    QTest::addColumn<Change>("change");
    // The baseline: with no change, repeated questions must still give equal answers.
    QTest::newRow("nothing") << Change([](QLabel &, QWidget &) {});
    QTest::newRow("text") << Change([](QLabel &label, QWidget &) { label.setText(paragraph); });
    QTest::newRow("text with a line break")
        << Change([](QLabel &label, QWidget &) { label.setText(QStringLiteral("Line one\nline two")); });
    QTest::newRow("font") << Change([](QLabel &label, QWidget &) {
        QFont font = label.font();
        // pixelSize() is -1 for a font set in points, which then gets 27; a font of 13 pixels
        // becomes 22. Either way the label is given an explicit pixel size.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 9 : 27);
        label.setFont(font);
    });
    // The four sides differ: 12 and 30 take 42 from the width, 4 and 9 add 13 to the height, so
    // swapping an axis would show.
    QTest::newRow("contents margins")
        << Change([](QLabel &label, QWidget &) { label.setContentsMargins(12, 4, 30, 9); });
    QTest::newRow("margin") << Change([](QLabel &label, QWidget &) { label.setMargin(7); });
    QTest::newRow("indent") << Change([](QLabel &label, QWidget &) { label.setIndent(15); });
    QTest::newRow("frame") << Change([](QLabel &label, QWidget &) {
        // The line width takes up room only once the label has a frame shape.
        label.setFrameShape(QFrame::Box);
        label.setLineWidth(3);
    });
    QTest::newRow("no word wrap") << Change([](QLabel &label, QWidget &) { label.setWordWrap(false); });
    QTest::newRow("alignment") << Change(
        [](QLabel &label, QWidget &) { label.setAlignment(Qt::AlignRight | Qt::AlignBottom); });
    QTest::newRow("minimum width") << Change([](QLabel &label, QWidget &) { label.setMinimumWidth(260); });
    QTest::newRow("maximum width") << Change([](QLabel &label, QWidget &) { label.setMaximumWidth(150); });
    // The text holds a mnemonic from the start: only the buddy changes.
    QTest::newRow("buddy") << Change([](QLabel &label, QWidget &buddy) { label.setBuddy(&buddy); });
    QTest::newRow("style sheet") << Change([](QLabel &label, QWidget &) {
        label.setStyleSheet(
            QStringLiteral("QLabel { padding: 6px 14px; border: 2px solid red; font-size: 23px; }"));
    });
    QTest::newRow("rich text") << Change([](QLabel &label, QWidget &) { label.setTextFormat(Qt::RichText); });
}

// Asked before and after a change, the label answers what a plain QLabel in
// the same state answers: what it kept is never stale.
void TestMeasuredLabel::answersFollowWhatTheyDependOn() {
    QFETCH(Change, change);

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *measured = new MeasuredLabel(&window);
    auto *plain = new QLabel(&window);
    auto *buddy = new QWidget(&window);
    // The cast gives both list elements the type QLabel *, without which the list's type could not
    // be deduced.
    for (QLabel *label : {static_cast<QLabel *>(measured), plain}) {
        label->setWordWrap(true);
        label->setText(QStringLiteral("Sign in with your <b>website</b> account to &follow your orders."));
        layout->addWidget(label);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // This first round must come before the change: it gives the measured label answers to keep,
    // which the change then has to make it drop.
    QCOMPARE(answersOf(*measured), answersOf(*plain));

    change(*measured, *buddy);
    change(*plain, *buddy);
    QCOMPARE(answersOf(*measured), answersOf(*plain));
    // Asked again with nothing changed in between.
    QCOMPARE(answersOf(*measured), answersOf(*plain));
}

QTEST_MAIN(TestMeasuredLabel)
#include "tst_measuredlabel.moc"
