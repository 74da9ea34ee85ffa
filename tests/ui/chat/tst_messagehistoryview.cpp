/*
 * Checks that the chat history behaves as one long list that stays cheap and holds its place:
 * where it opens, when it follows new messages, what it repaints and what it measures again.
 * open() normally shows the view, then loads a conversation and lets the layout settle; the tests
 * change the model, the size, the font, the sheet or the language and compare row rects and scroll
 * values. setMessages() is given the whole list each time, so it is up to the model and the view
 * to find out what really changed. Layout and painting are delayed, hence the settle() before
 * geometry is read.
 */
#include "MessageHistoryRig.h"
#include "ui/chat/MessageDelegate.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace quolm;
using namespace quolm::ui;
using Rig = test::MessageHistoryRig;

namespace {

constexpr int viewWidth = 480;

// Lets the delayed layout and the paints that follow it run.
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The rows wholly or partly in the viewport, first to last.
QList<int> rowsInSight(const MessageHistoryView &view) {
    QList<int> rows;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        if (view.visualRect(view.model()->index(row, 0)).intersects(view.viewport()->rect()))
            rows.append(row);
    }
    return rows;
}

// Pixels of the viewport's middle third that differ from its corner.
int inkInTheMiddle(MessageHistoryView &view) {
    const QImage image = view.viewport()->grab().toImage();
    const QRgb background = image.pixel(1, 1);
    int ink = 0;
    for (int y = image.height() / 3; y < 2 * image.height() / 3; ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background ? 1 : 0;
    }
    return ink;
}

// The rects of the paints a widget gets.
class PaintedRects final : public QObject {
public:
    explicit PaintedRects(QWidget &widget) { widget.installEventFilter(this); }
    QList<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            rects.append(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

} // namespace

class TestMessageHistoryView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();
    void opensAtTheNewest_data();
    void opensAtTheNewest();
    void followsNewOnesAtTheEnd();
    void keepsItsPlaceWhenScrolledUp();
    void aConversationSwitchOpensAtItsNewest();
    void arrowsMoveTheCurrentMessage();
    void ctrlCCopiesTheCurrentMessage();
    void noWidgetPerMessage();
    void aWheelNotchPaintsOnlyWhatComesIntoSight();
    void backgroundFollowsTheSheet();
    void heightIsBoundedWhateverTheMessages();
    void rowHeightsComeFromTheCache();
    void rowsWrapToTheWidthAndTheFont();
    void namesAndRowTexts();
    void emptyConversationSaysSo();

private:
    void open(int count, bool show = true);
    MessageHistoryView &view() { return *m_view; }
    QModelIndex index(int row) const { return m_rig->model->index(row); }

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<MessageHistoryView> m_view;
};

void TestMessageHistoryView::init() {
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->listening);
    m_view = m_rig->view(viewWidth);
}

void TestMessageHistoryView::cleanup() {
    m_view.reset();
    m_rig.reset();
}

void TestMessageHistoryView::open(int count, bool show) {
    if (show) {
        m_view->show();
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }
    // With `show` the messages reach a view that is already active; without it they are loaded
    // before the first show.
    m_rig->model->setMessages(Rig::conversation(count));
    settle();
}

void TestMessageHistoryView::opensAtTheNewest_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("one message") << 1 << true;
    QTest::newRow("a screenful and more") << 60 << true;
    QTest::newRow("a thousand") << 1000 << true;
    QTest::newRow("loaded before it is shown") << 200 << false;
}

void TestMessageHistoryView::opensAtTheNewest() {
    QFETCH(int, count);
    QFETCH(bool, shownFirst);
    open(count, shownFirst);
    if (!shownFirst) {
        view().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        settle();
    }
    const QScrollBar *bar = view().verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view().followsEnd());
    // Apart from the single message, each count has to overflow the view; otherwise value and
    // maximum could both be 0 and prove nothing.
    QVERIFY(count == 1 || bar->maximum() > 0);
    const QRect newest = view().visualRect(index(count - 1));
    QVERIFY(view().viewport()->rect().contains(newest));
}

void TestMessageHistoryView::followsNewOnesAtTheEnd() {
    open(100);
    const int before = view().verticalScrollBar()->maximum();
    QList<OrderMessage> messages = Rig::conversation(101);
    m_rig->model->setMessages(messages);
    settle();
    const QScrollBar *bar = view().verticalScrollBar();
    // The range has to have grown, so that standing at its end means the view moved along.
    QVERIFY(bar->maximum() > before);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view().viewport()->rect().contains(view().visualRect(index(100))));
}

void TestMessageHistoryView::keepsItsPlaceWhenScrolledUp() {
    open(100);
    QScrollBar *bar = view().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QVERIFY(!view().followsEnd());
    const int value = bar->value();
    const int top = rowsInSight(view()).first();
    // Rows 0, 1 and 2 are changed below and have to lie wholly above the viewport for that.
    QVERIFY(top > 3);
    const int topY = view().visualRect(index(top)).top();
    const auto stays = [&](const char *what) {
        settle();
        // The row is looked up by its id, which is the row number plus one at first. If row 40 is
        // on top, its id is "41", and after the removal of row 2 it is found at row 39.
        const int row = m_rig->model->rowOf(QString::number(top + 1));
        // qFail() records the failure with the name of the step, so the four calls can be told
        // apart.
        if (view().visualRect(index(row)).top() != topY)
            QTest::qFail(qPrintable(QStringLiteral("the top row moved: ") + QLatin1String(what)), __FILE__,
                         __LINE__);
    };

    // New messages at the end: nothing moves, not even the scroll bar.
    QList<OrderMessage> messages = Rig::conversation(105);
    m_rig->model->setMessages(messages);
    stays("new messages");
    QCOMPARE(bar->value(), value);

    // A change above that keeps the height: the scroll bar stays too.
    messages[0].senderDisplayName = QStringLiteral("Leo");
    m_rig->model->setMessages(messages);
    stays("a renamed sender above");
    QCOMPARE(bar->value(), value);

    // A message above grows or goes: the rows in sight stay where they are.
    messages[1].message = messages[1].message.repeated(12);
    m_rig->model->setMessages(messages);
    stays("a longer message above");
    // A row that grows by 200 px above has to move the value by 200 too, or the rows in sight
    // would slide down.
    QVERIFY(bar->value() > value);
    messages.removeAt(2);
    m_rig->model->setMessages(messages);
    stays("a message above removed");
    QVERIFY(!view().followsEnd());
}

void TestMessageHistoryView::aConversationSwitchOpensAtItsNewest() {
    open(100);
    QScrollBar *bar = view().verticalScrollBar();
    // Away from the end the view keeps its place on a reload, so opening at the newest below comes
    // from the switch alone.
    bar->setValue(0);
    QVERIFY(!view().followsEnd());
    // Another conversation: every row replaced.
    m_rig->model->setMessages(Rig::conversation(80, 5000));
    settle();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 0);
    // Left and then another one opened.
    bar->setValue(0);
    m_rig->model->clear();
    // The empty model reaches the view before the next conversation does, which makes this a
    // second way to switch.
    settle();
    m_rig->model->setMessages(Rig::conversation(90, 9000));
    settle();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestMessageHistoryView::arrowsMoveTheCurrentMessage() {
    open(100);
    QVERIFY(view().hasFocus());
    const int value = view().verticalScrollBar()->value();
    // The messages came while the view had the focus: the first arrow
    // lands on the newest message, where the view is.
    QTest::keyClick(&view(), Qt::Key_Up);
    QCOMPARE(view().currentIndex().row(), 99);
    QCOMPARE(view().verticalScrollBar()->value(), value);
    QTest::keyClick(&view(), Qt::Key_Up);
    QCOMPARE(view().currentIndex().row(), 98);
    // Coming back to the view by the keyboard starts at the newest message
    // in sight, without scrolling.
    m_rig->model->setMessages(Rig::conversation(50, 700));
    settle();
    const int atEnd = view().verticalScrollBar()->value();
    view().clearFocus();
    view().setFocus(Qt::TabFocusReason);
    // Tab lands on row 49, the last of 50, and Up from there goes to 48, unlike above, where the
    // first arrow only picked the newest message.
    QCOMPARE(view().currentIndex().row(), 49);
    QCOMPARE(view().verticalScrollBar()->value(), atEnd);
    QTest::keyClick(&view(), Qt::Key_Up);
    QCOMPARE(view().currentIndex().row(), 48);
    QTest::keyClick(&view(), Qt::Key_Home);
    QCOMPARE(view().currentIndex().row(), 0);
    // The current message is always in sight.
    QVERIFY(rowsInSight(view()).contains(0));
    QTest::keyClick(&view(), Qt::Key_Down);
    QCOMPARE(view().currentIndex().row(), 1);
}

void TestMessageHistoryView::ctrlCCopiesTheCurrentMessage() {
    open(10);
    // A known text first, so that a copy left by an earlier test can't pass for this one.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    view().clearFocus();
    view().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&view(), Qt::Key_Up);
    QCOMPARE(view().currentIndex().row(), 8);
    QTest::keySequence(&view(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), m_rig->model->messageAt(8).message);
}

void TestMessageHistoryView::noWidgetPerMessage() {
    open(1);
    // Counted with one message loaded, so the viewport, scroll bars and whatever else the view
    // itself needs are in the figure.
    const qsizetype widgets = view().findChildren<QWidget *>().size();
    m_rig->model->setMessages(Rig::conversation(1000));
    settle();
    // Rows in the middle come into sight only now, and must bring no widgets either.
    view().verticalScrollBar()->setValue(view().verticalScrollBar()->maximum() / 2);
    settle();
    QCOMPARE(view().findChildren<QWidget *>().size(), widgets);
}

void TestMessageHistoryView::aWheelNotchPaintsOnlyWhatComesIntoSight() {
    open(200);
    QScrollBar *bar = view().verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    settle();
    QWidget *viewport = view().viewport();
    // The mouse rests on the messages, as it does while the wheel turns.
    const QPointF centre = QRectF(viewport->rect()).center();
    QCursor::setPos(viewport->mapToGlobal(centre.toPoint()));
    const int value = bar->value();
    // A notch moves three lines: with a line spacing of 18 px that is 54 px, the height of the
    // strip that comes in.
    const int lines = 3 * view().fontMetrics().lineSpacing();
    for (const int notch :
         {int(QWheelEvent::DefaultDeltasPerStep), -int(QWheelEvent::DefaultDeltasPerStep)}) {
        PaintedRects painted(*viewport);
        // The pixel delta is left null, so the angle delta of one step decides.
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        settle();
        // A positive notch scrolls up and the negative one back: from 1000 with 54 px to 946, then
        // to 1000 again.
        QCOMPARE(bar->value(), notch > 0 ? value - lines : value);
        // Without a paint the loop below would check nothing.
        QVERIFY(!painted.rects.isEmpty());
        // What was in sight moved; only the strip that came in was painted.
        for (const QRect &rect : std::as_const(painted.rects))
            QVERIFY2(rect.height() <= lines, qPrintable(QStringLiteral("%1 px painted").arg(rect.height())));
    }
}

void TestMessageHistoryView::backgroundFollowsTheSheet() {
    open(3);
    QWidget *viewport = view().viewport();
    // The application's sheet: a solid background, painted by the view.
    QVERIFY(viewport->testAttribute(Qt::WA_OpaquePaintEvent));
    // The attribute tells Qt that the widget paints every one of its pixels. A transparent
    // background can't promise that, so it has to go with this sheet and come back with a solid
    // colour. The selector goes by the view's object name.
    view().setStyleSheet(QStringLiteral("QListView#messageHistory { background: transparent; }"));
    settle();
    QVERIFY(!viewport->testAttribute(Qt::WA_OpaquePaintEvent));
    view().setStyleSheet(QStringLiteral("QListView#messageHistory { background: #161A21; }"));
    settle();
    QVERIFY(viewport->testAttribute(Qt::WA_OpaquePaintEvent));
    QCOMPARE(QColor(viewport->grab().toImage().pixel(1, 1)), QColor(0x16, 0x1A, 0x21));
}

void TestMessageHistoryView::heightIsBoundedWhateverTheMessages() {
    // Inside an outer scroll area that gives its content all the height it
    // asks for, the history still asks for its own height only.
    QScrollArea outer;
    outer.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // The view becomes a child of `content`, which `outer` owns and deletes, while m_view still
    // holds it. The last line takes it out again before `outer` goes, so that it is deleted only
    // once.
    m_view->setParent(content);
    layout->addWidget(m_view.get());
    outer.setWidget(content);
    outer.resize(viewWidth + 40, 2400);
    outer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outer));
    const int expected = MessageHistoryView::visibleBodyLines * view().fontMetrics().lineSpacing();
    m_rig->model->setMessages(Rig::conversation(1));
    settle();
    // The size hint with one message is kept to compare with a thousand: the history must not pass
    // its length on to what surrounds it.
    const int contentHeight = content->sizeHint().height();
    QCOMPARE(view().height(), expected);
    m_rig->model->setMessages(Rig::conversation(1000));
    settle();
    QCOMPARE(view().height(), expected);
    QCOMPARE(content->sizeHint().height(), contentHeight);
    QVERIFY(view().verticalScrollBar()->maximum() > 0);
    m_view->setParent(nullptr);
}

void TestMessageHistoryView::rowHeightsComeFromTheCache() {
    open(1000);
    MessageDelegate &delegate = view().delegate();
    // layoutsMade() counts how often a message was wrapped, so a step that leaves it alone was
    // served from the cache.
    const int wrapped = delegate.layoutsMade();
    QVERIFY(wrapped >= 1000);
    // A whole relayout, as every change of a row brings: no message is
    // wrapped again.
    view().doItemsLayout();
    QCOMPARE(delegate.layoutsMade(), wrapped);
    // Paint every page once, then the page in sight again.
    QScrollBar *bar = view().verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        view().viewport()->repaint();
    }
    bar->setValue(bar->maximum() / 3);
    view().viewport()->repaint();
    // Paging through may have wrapped messages again for painting, so the count starts afresh once
    // the page in sight has been painted.
    const int painted = delegate.layoutsMade();
    view().viewport()->repaint();
    QCOMPARE(delegate.layoutsMade(), painted);
    // Every row where the row before ends, none empty.
    for (int row = 0; row + 1 < 1000; ++row) {
        const QRect rect = view().visualRect(index(row));
        QVERIFY(rect.height() > 0);
        QCOMPARE(rect.bottom() + 1, view().visualRect(index(row + 1)).top());
    }
    // One message changed: that one is wrapped again, and only it.
    QList<OrderMessage> messages = m_rig->model->messages();
    messages[500].message = QStringLiteral("edited");
    m_rig->model->setMessages(messages);
    settle();
    // From 2500, say, to 2501: the other 999 rows keep their measured heights.
    QCOMPARE(delegate.layoutsMade(), painted + 1);

    // Another language may wrap differently: everything is measured again.
    m_rig->language->change(QStringLiteral("ja"));
    settle();
    // On top of the edited row's one, at least one new wrap for each of the 1000 rows.
    QVERIFY(delegate.layoutsMade() >= painted + 1 + 1000);
}

void TestMessageHistoryView::rowsWrapToTheWidthAndTheFont() {
    QList<OrderMessage> messages = Rig::conversation(30);
    messages[29].message = QStringLiteral("a long message that wraps over several lines ").repeated(8);
    m_rig->model->setMessages(messages);
    view().show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    settle();
    const int wide = view().visualRect(index(29)).height();

    // Half the width, 240 px, needs more lines for the 360 characters of the last message, so row
    // 29 has to grow.
    view().resize(viewWidth / 2, view().height());
    settle();
    const int narrow = view().visualRect(index(29)).height();
    QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 then %2").arg(wide).arg(narrow)));
    // Laid out again at that width: every row where the one before ends,
    // the newest wholly in sight at the bottom.
    const auto laidOut = [&] {
        // Fails at the first gap or overlap between two rows. bottom() is the last pixel line of a
        // row, so the next one starts at bottom() + 1.
        for (int row = 0; row < 29; ++row) {
            if (view().visualRect(index(row)).bottom() + 1 != view().visualRect(index(row + 1)).top())
                return false;
        }
        return view().visualRect(index(29)).bottom() == view().viewport()->rect().bottom();
    };
    QVERIFY(laidOut());
    QVERIFY(view().followsEnd());
    QCOMPARE(view().verticalScrollBar()->value(), view().verticalScrollBar()->maximum());

    QFont larger = view().font();
    // QFontInfo gives the size in use; QFont::pixelSize() is -1 for a font set in points.
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
    view().setFont(larger);
    settle();
    QVERIFY(view().visualRect(index(29)).height() > narrow);
    QVERIFY(laidOut());
    QCOMPARE(view().height(), MessageHistoryView::visibleBodyLines * QFontMetrics(larger).lineSpacing());
}

void TestMessageHistoryView::namesAndRowTexts() {
    open(0);
    m_rig->model->setMessages(
        {Rig::message(QStringLiteral("1"), QStringLiteral("ready?"), QStringLiteral("client"),
                      QStringLiteral("Ann"), QStringLiteral("2026-12-01T09:30:00")),
         Rig::message(QStringLiteral("2"), QStringLiteral("yes"), QStringLiteral("booster"),
                      QStringLiteral("Mia"), QStringLiteral("2026-12-01T09:31:00"))});
    settle();
    QCOMPARE(view().accessibleName(), QStringLiteral("Order Messages"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(&view());
    QVERIFY(list);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Order Messages"));
    QStringList rows;
    for (int child = 0; child < list->childCount(); ++child) {
        QAccessibleInterface *row = list->child(child);
        // The list may have other children than rows, so they are picked by role.
        if (row && row->role() == QAccessible::ListItem)
            rows.append(row->text(QAccessible::Name));
    }
    // The client's own message is read as "You" and the other under its sender's name, with
    // 09:30:00 given as 09:30 AM.
    QCOMPARE(rows,
             (QStringList{QStringLiteral("You, 09:30 AM: ready?"), QStringLiteral("Mia, 09:31 AM: yes")}));
    m_rig->language->change(QStringLiteral("es"));
    // Read without settle(): the name changes within the call that changes the language.
    QCOMPARE(view().accessibleName(), QStringLiteral("Mensajes del pedido"));
}

void TestMessageHistoryView::emptyConversationSaysSo() {
    open(0);
    const QImage english = view().viewport()->grab().toImage();
    // Ink in the middle third means the text for an empty conversation is drawn there.
    QVERIFY(inkInTheMiddle(view()) > 0);
    m_rig->language->change(QStringLiteral("ru"));
    settle();
    QVERIFY(view().viewport()->grab().toImage() != english);
    // One short message sits at the top: the middle stays clear.
    m_rig->model->setMessages({Rig::message(QStringLiteral("1"), QStringLiteral("hi"))});
    settle();
    QCOMPARE(inkInTheMiddle(view()), 0);
}

// QTEST_MAIN makes the QApplication behind qApp; the moc file has to be included here because the
// Q_OBJECT class stands in a .cpp.
QTEST_MAIN(TestMessageHistoryView)

#include "tst_messagehistoryview.moc"
