/*
 * Drives the chat history with simulated clicks and keys and with grabbed pictures, to pin down
 * how the files attached to a message are laid out, activated and drawn. init() gives each test a
 * fresh rig and view, and openWithFiles() then shows the view and loads three messages, the files
 * on row 2. The tests ask the delegate where a part lies, act on the view or its viewport, and
 * read the effect from signals, from the model's busy flag or from images. Layout and painting are
 * delayed, so settle() has to run after a change before geometry or pixels are read.
 */
#include "MessageHistoryRig.h"
#include "ui/chat/MessageDelegate.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/widgets/Palette.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Rig = test::MessageHistoryRig;

namespace {

constexpr int viewWidth = 480;

// Two passes: what the first one handles, such as a delayed layout, can post paints that the
// second one then delivers.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

const QStringList twoFiles{QStringLiteral("📎 shot.png · 12 KB"), QStringLiteral("📎 invoice.pdf · 3 KB")};

// The rects of the paints a widget gets.
class PaintedRects final : public QObject {
public:
    // Qt drops a destroyed event filter from the widget, so a local instance records from here to
    // the end of its scope and needs no removal.
    explicit PaintedRects(QWidget &widget) { widget.installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

// Pixels of exactly that colour in a band `width` px wide around `rect`
// (the rect itself left out).
int pixelsAround(const QImage &image, const QRect &rect, const QColor &colour, int width = 2) {
    // A 100 x 20 rect at (10, 10) with width 2 gives a 104 x 24 band from (8, 8), of which 2496 -
    // 2000 = 496 pixels are looked at.
    const QRect band = rect.adjusted(-width, -width, width, width);
    int found = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            // The bounds check has to come before pixel(), which must not be asked for a point
            // outside the image. Colours are matched exactly, so a pixel blended by antialiasing
            // counts for nothing.
            if (!rect.contains(x, y) && image.rect().contains(x, y) && QColor(image.pixel(x, y)) == colour)
                ++found;
        }
    }
    return found;
}

int pixelsOf(const QImage &image, const QColor &colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            found += QColor(image.pixel(x, y)) == colour ? 1 : 0;
    }
    return found;
}

} // namespace

// The file chips of a message in the history: where they are, what clicks
// and keys do with them, how they look.
class TestMessageAttachments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();
    void chipsSitBetweenTheBodyAndTheButton_data();
    void chipsSitBetweenTheBodyAndTheButton();
    void aRowGrowsWithItsAttachments();
    void clicks_data();
    void clicks();
    void keysMoveAmongTheParts_data();
    void keysMoveAmongTheParts();
    void theFocusRingMarksThePartInFocus();
    void disabledChipsLookDisabled();
    void emptyTextFollowsItsKey();

private:
    void show();
    // Three messages; the last, the customer's own, with these files.
    void openWithFiles(const QStringList &labels, const QString &lastText = QStringLiteral("see the files"));
    QModelIndex index(int row) const { return m_rig->model->index(row); }
    QStyleOptionViewItem optionFor(int row) const;
    QRect chip(int row, int which) const {
        return m_view->delegate().attachmentRect(optionFor(row), index(row), which);
    }

    // Declared ahead of the view so that it is destroyed after it: the view shows the rig's model.
    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<MessageHistoryView> m_view;
};

void TestMessageAttachments::init() {
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->listening);
    m_view = m_rig->view(viewWidth);
}

void TestMessageAttachments::cleanup() {
    m_view.reset();
    m_rig.reset();
}

void TestMessageAttachments::show() {
    // The window has to be active before the tests send keys or look at the focus. A QVERIFY that
    // fails here leaves only show(), not the test that called it, but the test still counts as
    // failed.
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    settle();
}

void TestMessageAttachments::openWithFiles(const QStringList &labels, const QString &lastText) {
    show();
    QList<OrderMessage> messages = Rig::conversation(3);
    messages[2].message = lastText;
    messages[2].attachmentLabels = labels;
    m_rig->model->setMessages(messages);
    settle();
}

QStyleOptionViewItem TestMessageAttachments::optionFor(int row) const {
    return Rig::optionFor(*m_view, row);
}

void TestMessageAttachments::chipsSitBetweenTheBodyAndTheButton_data() {
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("text");

    QTest::newRow("two short") << twoFiles << "see the files";
    QTest::newRow("a name longer than the bubble")
        << QStringList{QStringLiteral("📎 ") + QStringLiteral("very-long-file-name-").repeated(20) +
                       QStringLiteral(".png · 900 KB")}
        << "ok";
    QTest::newRow("under a long text") << twoFiles << QStringLiteral("a long text that wraps ").repeated(12);
}

void TestMessageAttachments::chipsSitBetweenTheBodyAndTheButton() {
    QFETCH(QStringList, labels);
    QFETCH(QString, text);
    m_rig->serveTranslations();
    openWithFiles(labels, text);
    const QRect row = m_view->visualRect(index(2));
    const QRect button = m_view->delegate().toggleRect(optionFor(2), index(2));
    QVERIFY(!button.isEmpty());
    // Inside the row, clear of its sides, one under the other 4 px apart,
    // all above the translate button.
    int below = row.top();
    // `below` holds the bottom edge of the part above: the row's top at first, then each chip's in
    // turn. After the loop it is the last chip's, which the button has to lie under.
    for (int which = 0; which < labels.size(); ++which) {
        const QRect rect = chip(2, which);
        QVERIFY2(row.adjusted(12, 0, -12, 0).contains(rect),
                 qPrintable(QStringLiteral("chip %1").arg(which)));
        QVERIFY(rect.height() >= m_view->fontMetrics().height() * 3 / 4);
        // bottom() is the chip's last pixel line, so + 1 gives the first one below it and + 4 the
        // gap: a chip at 100, 20 px high, ends at 119 and the next starts at 124.
        if (which > 0)
            QCOMPARE(rect.top(), chip(2, which - 1).bottom() + 1 + 4);
        QVERIFY(rect.top() > below);
        below = rect.bottom();
    }
    QVERIFY(button.top() > below);
    QVERIFY(chip(2, int(labels.size())).isEmpty());
    QVERIFY(chip(2, -1).isEmpty());
    // A row without files has none.
    QVERIFY(chip(1, 0).isEmpty());
}

void TestMessageAttachments::aRowGrowsWithItsAttachments() {
    show();
    QList<OrderMessage> messages = Rig::conversation(3);
    m_rig->model->setMessages(messages);
    settle();
    const int without = m_view->visualRect(index(1)).height();
    const int after = m_view->visualRect(index(2)).top();
    // The same message, its files only added by a reload.
    messages[1].attachmentLabels = QStringList{twoFiles.at(0)};
    m_rig->model->setMessages(messages);
    settle();
    const int one = m_view->visualRect(index(1)).height();
    messages[1].attachmentLabels = twoFiles;
    m_rig->model->setMessages(messages);
    settle();
    const int two = m_view->visualRect(index(1)).height();
    // Strictly growing at each step. With heights of 60, 84 and 108 px, a next row that began at
    // 130 must now begin at 130 + 108 - 60 = 178.
    QVERIFY2(without < one && one < two,
             qPrintable(QStringLiteral("%1, %2, %3").arg(without).arg(one).arg(two)));
    // The next row moved down by as much.
    QCOMPARE(m_view->visualRect(index(2)).top(), after + two - without);
    messages[1].attachmentLabels.clear();
    m_rig->model->setMessages(messages);
    settle();
    QCOMPARE(m_view->visualRect(index(1)).height(), without);
}

void TestMessageAttachments::clicks_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("enabled");
    // The attachment numbers the click should report, in order; an empty list stands for no
    // signal. `translating` tells whether the row should be busy with a translation afterwards.
    QTest::addColumn<QList<int>>("emitted");
    QTest::addColumn<bool>("translating");

    QTest::newRow("the first chip") << "chip 0" << true << QList<int>{0} << false;
    QTest::newRow("the second chip") << "chip 1" << true << QList<int>{1} << false;
    QTest::newRow("a chip while disabled") << "chip 1" << false << QList<int>{} << false;
    QTest::newRow("the body") << "body" << true << QList<int>{} << false;
    QTest::newRow("between the chips") << "gap" << true << QList<int>{} << false;
    QTest::newRow("the translate button") << "button" << true << QList<int>{} << true;
}

void TestMessageAttachments::clicks() {
    QFETCH(QString, target);
    QFETCH(bool, enabled);
    QFETCH(QList<int>, emitted);
    QFETCH(bool, translating);
    m_rig->serveTranslations();
    openWithFiles(twoFiles);
    m_view->setAttachmentsEnabled(enabled);
    QCOMPARE(m_view->delegate().attachmentsEnabled(), enabled);
    QPoint at;
    // The chips are 4 px apart, so bottom() + 2 is the second of the four free pixel lines. Other
    // names than these, here "body", fall to the last branch: 4 px in from the chip's left side
    // and 10 px above it, in the text.
    if (target == QLatin1String("chip 0"))
        at = chip(2, 0).center();
    else if (target == QLatin1String("chip 1"))
        at = chip(2, 1).center();
    else if (target == QLatin1String("gap"))
        at = QPoint(chip(2, 0).center().x(), chip(2, 0).bottom() + 2);
    else if (target == QLatin1String("button"))
        at = m_view->delegate().toggleRect(optionFor(2), index(2)).center();
    else
        at = QPoint(chip(2, 0).left() + 4, chip(2, 0).top() - 10);
    // Makes sure that a click without effect did land on the message and did not just miss it.
    QVERIFY(m_view->visualRect(index(2)).contains(at));

    QSignalSpy fromView(m_view.get(), &MessageHistoryView::attachmentActivated);
    QSignalSpy fromDelegate(&m_view->delegate(), &MessageDelegate::attachmentActivated);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, at);
    QList<int> seen;
    for (const QList<QVariant> &signal : std::as_const(fromView)) {
        QCOMPARE(signal.at(0).toInt(), 2);
        seen.append(signal.at(1).toInt());
    }
    // Comparing lists catches a doubled signal too: {1, 1} is not {1}.
    QCOMPARE(seen, emitted);
    QCOMPARE(fromDelegate.count(), emitted.size());
    if (!fromDelegate.isEmpty())
        QCOMPARE(fromDelegate.first().at(0).value<QModelIndex>(), index(2));
    // Read right after the click, before the event loop can bring the answer that ends the busy
    // state.
    QCOMPARE(index(2).data(MessageListModel::BusyRole).toBool(), translating);
    // A right click on a chip is nobody's.
    fromView.clear();
    QTest::mouseClick(m_view->viewport(), Qt::RightButton, {}, chip(2, 0).center());
    QCOMPARE(fromView.count(), 0);
    // The request is still on its way; its answer is awaited so that it doesn't outlast the rig
    // that cleanup() takes down.
    if (translating) {
        QSignalSpy answered(m_rig->translations.get(), &MessageTranslations::changed);
        QVERIFY(answered.wait());
    }
}

void TestMessageAttachments::keysMoveAmongTheParts_data() {
    QTest::addColumn<bool>("withButton");
    QTest::addColumn<bool>("enabled");
    // L, R, U, D: the arrows pressed before the press.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("row");
    // "attachment n", "translate" or "nothing".
    QTest::addColumn<QString>("outcome");

    const int enter = Qt::Key_Return;
    const int space = Qt::Key_Space;
    // The parts stand in the order attachment 0, attachment 1, button, and Left and Right walk
    // along them without wrapping round. "LLRR" goes from the button to 1, 0, 1 and back to the
    // button.
    QTest::newRow("the button by default") << true << true << "" << enter << 2 << "translate";
    QTest::newRow("Left reaches the second attachment")
        << true << true << "L" << enter << 2 << "attachment 1";
    QTest::newRow("Left twice the first") << true << true << "LL" << space << 2 << "attachment 0";
    QTest::newRow("Left stops at the first") << true << true << "LLLL" << enter << 2 << "attachment 0";
    QTest::newRow("Right comes back to the button") << true << true << "LLRR" << enter << 2 << "translate";
    QTest::newRow("Right stops at the button") << true << true << "RRR" << space << 2 << "translate";
    // Up and Down go to row 1 and back to row 2, which forgets the part picked there: attachment 0
    // gives way to the button.
    QTest::newRow("another message starts over") << true << true << "LLUD" << enter << 2 << "translate";
    QTest::newRow("without a button, the first attachment by default")
        << false << true << "" << enter << 2 << "attachment 0";
    QTest::newRow("without a button, Right reaches the second")
        << false << true << "R" << enter << 2 << "attachment 1";
    QTest::newRow("without a button, Right stops at the last")
        << false << true << "RRRR" << space << 2 << "attachment 1";
    // Left still moves onto the disabled attachment: the press does nothing there instead of
    // running the button.
    QTest::newRow("while disabled, an attachment does nothing")
        << true << false << "L" << enter << 2 << "nothing";
    QTest::newRow("while disabled, the button still works")
        << true << false << "" << enter << 2 << "translate";
    QTest::newRow("a message without files keeps its button")
        << true << true << "LU" << enter << 1 << "translate";
    QTest::newRow("sideways on a message without files")
        << true << true << "ULR" << enter << 1 << "translate";
}

void TestMessageAttachments::keysMoveAmongTheParts() {
    QFETCH(bool, withButton);
    QFETCH(bool, enabled);
    QFETCH(QString, keys);
    QFETCH(int, press);
    QFETCH(int, row);
    QFETCH(QString, outcome);
    m_rig->serveTranslations();
    // Spaces only: a message without a translate button.
    openWithFiles(twoFiles, withButton ? QStringLiteral("see the files") : QStringLiteral("  "));
    QCOMPARE(index(2).data(MessageListModel::OffersToggleRole).toBool(), withButton);
    m_view->setAttachmentsEnabled(enabled);
    // The view may have the focus already, and setFocus() would then do nothing. Clearing it first
    // makes a real arrival by Tab, which puts the current message at the newest, row 2.
    m_view->clearFocus();
    m_view->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_view->currentIndex().row(), 2);

    QSignalSpy activated(m_view.get(), &MessageHistoryView::attachmentActivated);
    for (const QChar key : keys) {
        const Qt::Key arrow = key == QLatin1Char('L')   ? Qt::Key_Left
                              : key == QLatin1Char('R') ? Qt::Key_Right
                              : key == QLatin1Char('U') ? Qt::Key_Up
                                                        : Qt::Key_Down;
        QTest::keyClick(m_view.get(), arrow);
    }
    QCOMPARE(m_view->currentIndex().row(), row);
    QTest::keyClick(m_view.get(), Qt::Key(press));

    // Signals and busy rows go into one list, so a press that does two things or hits the wrong
    // row shows up. A signal with row 2 and attachment 1 reads "attachment 1 of 2".
    QStringList outcomes;
    for (const QList<QVariant> &signal : std::as_const(activated))
        outcomes.append(
            QStringLiteral("attachment %1 of %2").arg(signal.at(1).toInt()).arg(signal.at(0).toInt()));
    for (int at = 0; at < 3; ++at) {
        if (index(at).data(MessageListModel::BusyRole).toBool())
            outcomes.append(QStringLiteral("translate of %1").arg(at));
    }
    // "nothing" expects a null string, which Qt holds equal to the empty result of joining no
    // outcomes.
    const QString expected =
        outcome == QLatin1String("nothing") ? QString() : outcome + QStringLiteral(" of %1").arg(row);
    QCOMPARE(outcomes.join(QLatin1String(", ")), expected);
    if (outcome == QLatin1String("translate")) {
        QSignalSpy answered(m_rig->translations.get(), &MessageTranslations::changed);
        QVERIFY(answered.wait());
    }
}

void TestMessageAttachments::theFocusRingMarksThePartInFocus() {
    m_rig->serveTranslations();
    openWithFiles(twoFiles);
    const QRect first = chip(2, 0);
    const QRect second = chip(2, 1);
    const QRect button = m_view->delegate().toggleRect(optionFor(2), index(2));
    // Names the parts with accent pixels in the 2 px around them. The bands of the two chips don't
    // meet: with the first ending at 119 and the second starting at 124, they reach to 121 and
    // from 122, so a ring of up to 2 px isn't counted for its neighbour. Accent colour inside a
    // part is left out.
    const auto ringed = [&] {
        const QImage image = m_view->viewport()->grab().toImage();
        QStringList parts;
        if (pixelsAround(image, first, palette::accent) > 0)
            parts.append(QStringLiteral("first"));
        if (pixelsAround(image, second, palette::accent) > 0)
            parts.append(QStringLiteral("second"));
        if (pixelsAround(image, button, palette::accent) > 0)
            parts.append(QStringLiteral("button"));
        return parts.join(QLatin1Char(','));
    };
    // Without the keyboard focus on the message, nothing is ringed.
    QCOMPARE(ringed(), QString());
    m_view->clearFocus();
    m_view->setFocus(Qt::TabFocusReason);
    settle();
    QCOMPARE(ringed(), QStringLiteral("button"));
    QTest::keyClick(m_view.get(), Qt::Key_Left);
    settle();
    QCOMPARE(ringed(), QStringLiteral("second"));
    QTest::keyClick(m_view.get(), Qt::Key_Left);
    settle();
    QCOMPARE(ringed(), QStringLiteral("first"));
    // On another message, the row with files shows none.
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    settle();
    QCOMPARE(ringed(), QString());
    QCOMPARE(m_view->delegate().focusedPart(), -1);
}

void TestMessageAttachments::disabledChipsLookDisabled() {
    openWithFiles(twoFiles);
    const QRect both = chip(2, 0).united(chip(2, 1));
    const QImage enabled = m_view->viewport()->grab(both).toImage();
    // Installed after the first grab and checked before the next one: grab() renders the widget
    // and so sends it a paint event of its own.
    PaintedRects painted(*m_view->viewport());
    m_view->setAttachmentsEnabled(false);
    settle();
    // Repainted on its own, in the dimmer look.
    QVERIFY(!painted.rects.isEmpty());
    const QImage disabled = m_view->viewport()->grab(both).toImage();
    QVERIFY(disabled != enabled);
    // The outline and the text in the link colour itself only while enabled.
    QVERIFY(pixelsOf(enabled, palette::info) > 0);
    QCOMPARE(pixelsOf(disabled, palette::info), 0);
    m_view->setAttachmentsEnabled(true);
    settle();
    QCOMPARE(m_view->viewport()->grab(both).toImage(), enabled);
}

void TestMessageAttachments::emptyTextFollowsItsKey() {
    // No messages are loaded, so the viewport shows the text for an empty conversation throughout.
    show();
    const QImage orders = m_view->viewport()->grab().toImage();
    PaintedRects painted(*m_view->viewport());
    m_view->setEmptyTextKey(QStringLiteral("presales.empty"));
    settle();
    QVERIFY(!painted.rects.isEmpty());
    const QImage presales = m_view->viewport()->grab().toImage();
    QVERIFY(presales != orders);
    // The text is the key's in the language shown: another language, another
    // picture, and the first key back gives the first picture.
    m_rig->language->change(QStringLiteral("ru"));
    settle();
    QVERIFY(m_view->viewport()->grab().toImage() != presales);
    // Language and key both have to be back, since the picture depends on the two together.
    m_rig->language->change(QStringLiteral("en"));
    m_view->setEmptyTextKey(QStringLiteral("orders.noMessages"));
    settle();
    QCOMPARE(m_view->viewport()->grab().toImage(), orders);
}

QTEST_MAIN(TestMessageAttachments)

#include "tst_messageattachments.moc"
