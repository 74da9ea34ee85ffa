/*
 * Checks how a message is swapped for its translation and back, from the request to the redrawn
 * row. A toggle on the model, by call, key or click, makes the row busy and sends a request to the
 * rig's server; the answer comes through the event loop, and MessageTranslations::changed tells of
 * it. awaitAnswer() therefore has to follow a toggle before events are processed, unless the
 * server is holding its answer. Some tests use the model alone, the others show the view first and
 * look at its keys, button rect and scroll position as well.
 */
#include "MessageHistoryRig.h"
#include "ui/chat/MessageDelegate.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Rig = test::MessageHistoryRig;

namespace {

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// The history with translations asked of the core API (a loopback server
// that answers "[es] " and the text).
class TestMessageHistoryTranslation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();
    void translationLastsWhileTheMessageIsShown();
    void busyWhileAsked();
    void keysRunTheButton_data();
    void keysRunTheButton();
    void clickOnTheButton();
    void aFailureShowsItsLine();
    void aTranslationAboveKeepsThePlace();

private:
    void show();
    // Waits for the answer to the request on its way.
    void awaitAnswer(int row);
    QString shown(int row) const { return m_rig->model->index(row).data(Qt::DisplayRole).toString(); }
    QStyleOptionViewItem optionFor(int row) const;

    std::unique_ptr<Rig> m_rig;
    std::unique_ptr<MessageHistoryView> m_view;
};

void TestMessageHistoryTranslation::init() {
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->listening);
    m_view = m_rig->view(480);
}

void TestMessageHistoryTranslation::cleanup() {
    m_view.reset();
    m_rig.reset();
}

void TestMessageHistoryTranslation::show() {
    m_view->show();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    settle();
}

void TestMessageHistoryTranslation::awaitAnswer(int row) {
    // The spy below can only catch an answer that is still to come, so the row has to be busy on
    // entry. Once `changed` has been sent the row must be free again, whether the translation came
    // or failed.
    QVERIFY(m_rig->model->index(row).data(MessageListModel::BusyRole).toBool());
    QSignalSpy changed(m_rig->translations.get(), &MessageTranslations::changed);
    QVERIFY(changed.wait());
    QVERIFY(!m_rig->model->index(row).data(MessageListModel::BusyRole).toBool());
    settle();
}

QStyleOptionViewItem TestMessageHistoryTranslation::optionFor(int row) const {
    return Rig::optionFor(*m_view, row);
}

void TestMessageHistoryTranslation::translationLastsWhileTheMessageIsShown() {
    m_rig->serveTranslations();
    MessageListModel &model = *m_rig->model;
    QList<OrderMessage> messages{Rig::message(QStringLiteral("1"), QStringLiteral("hi")),
                                 Rig::message(QStringLiteral("2"), QStringLiteral("ready?")),
                                 Rig::message(QStringLiteral("3"), QStringLiteral("go"))};
    model.setMessages(messages);
    model.toggleTranslation(1);
    awaitAnswer(1);
    QCOMPARE(shown(1), QStringLiteral("[es] ready?"));
    QCOMPARE(model.index(1).data(MessageListModel::TranslatedRole).toBool(), true);
    QCOMPARE(model.index(1).data(MessageListModel::LanguageRole).toString(), QStringLiteral("es"));
    QCOMPARE(model.index(1).data(MessageListModel::ToggleTextRole).toString(), QStringLiteral("Original"));
    QCOMPARE(model.index(1).data(MessageListModel::OriginalTextRole).toString(), QStringLiteral("ready?"));
    // The time is read from the model, so only the order of name, time and shown text is fixed
    // here, not the time's format.
    QCOMPARE(model.index(1).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Mia, ") + model.index(1).data(MessageListModel::TimeRole).toString() +
                 QStringLiteral(": [es] ready?"));

    // A reload that keeps the message keeps its translation.
    messages.append(Rig::message(QStringLiteral("4"), QStringLiteral("done")));
    model.setMessages(messages);
    QCOMPARE(shown(1), QStringLiteral("[es] ready?"));
    // This time another message is edited: the translation hangs on its own message, not on the
    // list staying the same.
    messages[0].message = QStringLiteral("hello");
    model.setMessages(messages);
    QCOMPARE(shown(1), QStringLiteral("[es] ready?"));

    // Original and back: no second request.
    model.toggleTranslation(1);
    QCOMPARE(shown(1), QStringLiteral("ready?"));
    model.toggleTranslation(1);
    QCOMPARE(shown(1), QStringLiteral("[es] ready?"));
    // Three toggles so far, but the kept translation served the last one: the server was asked
    // once.
    QCOMPARE(m_rig->server->requestsTo(Rig::translatePath), 1);

    // A reload without it lets the translation go: back again, it starts
    // over.
    model.setMessages({messages.at(0), messages.at(2), messages.at(3)});
    // The list before lacks the message with id "2", this one has it again with the same id and
    // text, and still the original is shown.
    model.setMessages(messages);
    QCOMPARE(shown(1), QStringLiteral("ready?"));
    QCOMPARE(model.index(1).data(MessageListModel::TranslatedRole).toBool(), false);

    // An edited text is another message to translate.
    model.toggleTranslation(1);
    // awaitAnswer() wants the row busy, which proves that the translation let go above is really
    // asked for again.
    awaitAnswer(1);
    // The id stays "2" and only the text changes, so an id alone is not enough to keep a
    // translation.
    messages[1].message = QStringLiteral("ready now?");
    model.setMessages(messages);
    QCOMPARE(shown(1), QStringLiteral("ready now?"));
    QCOMPARE(model.index(1).data(MessageListModel::ToggleTextRole).toString(), QStringLiteral("Translate"));
}

void TestMessageHistoryTranslation::busyWhileAsked() {
    m_rig->serveTranslations({}, QStringLiteral("es"), true);
    MessageListModel &model = *m_rig->model;
    model.setMessages({Rig::message(QStringLiteral("1"), QStringLiteral("hi"))});
    // Made after setMessages(), so it counts only the changes that toggling brings.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.toggleTranslation(0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(0).data(MessageListModel::BusyRole).toBool(), true);
    QCOMPARE(model.index(0).data(MessageListModel::ToggleEnabledRole).toBool(), false);
    QCOMPARE(model.index(0).data(MessageListModel::ToggleTextRole).toString(),
             QStringLiteral("Translating…"));
    // A second press while busy asks nothing more.
    model.toggleTranslation(0);
    // Sending takes the event loop, so the request has to have reached the server before
    // releaseHeld() can let its answer go; the 1 it returns shows that the second press added
    // none.
    QTRY_COMPARE(m_rig->server->requests().size(), 1);
    QCOMPARE(m_rig->server->releaseHeld(), 1);
    awaitAnswer(0);
    // One change on turning busy and one on the answer; the ignored press brought none.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(shown(0), QStringLiteral("[es] hi"));
    QCOMPARE(m_rig->server->requestsTo(Rig::translatePath), 1);
}

void TestMessageHistoryTranslation::keysRunTheButton_data() {
    QTest::addColumn<int>("key");
    // Qt has separate codes for the main Enter key and the one on the keypad, and both have to
    // work.
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestMessageHistoryTranslation::keysRunTheButton() {
    QFETCH(int, key);
    m_rig->serveTranslations();
    show();
    m_rig->model->setMessages(Rig::conversation(20));
    settle();
    m_view->clearFocus();
    m_view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    // Focus by Tab starts at the newest message, row 19 of 20, and Up goes one back.
    QCOMPARE(m_view->currentIndex().row(), 18);
    QTest::keyClick(m_view.get(), Qt::Key(key));
    awaitAnswer(18);
    QCOMPARE(shown(18), QStringLiteral("[es] ") + m_rig->model->messageAt(18).message);
    QTest::keyClick(m_view.get(), Qt::Key(key));
    QCOMPARE(shown(18), m_rig->model->messageAt(18).message);
    QCOMPARE(m_rig->server->requestsTo(Rig::translatePath), 1);
    // Ctrl+C copies what is shown: the translation while it is.
    QTest::keyClick(m_view.get(), Qt::Key(key));
    QTest::keySequence(m_view.get(), QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("[es] ") + m_rig->model->messageAt(18).message);

    // Signed out: the button is off, the keys ask nothing.
    m_rig->translations->setAccountKey(QString());
    // Row 17 has not been translated yet, so a press there could only work by asking the server.
    QTest::keyClick(m_view.get(), Qt::Key_Up);
    QTest::keyClick(m_view.get(), Qt::Key(key));
    QCOMPARE(m_rig->model->index(17).data(MessageListModel::BusyRole).toBool(), false);
}

void TestMessageHistoryTranslation::clickOnTheButton() {
    m_rig->serveTranslations();
    show();
    m_rig->model->setMessages(Rig::conversation(3));
    settle();
    const QRect button = m_view->delegate().toggleRect(optionFor(1), m_rig->model->index(1));
    QVERIFY(!button.isEmpty());
    QVERIFY(m_view->visualRect(m_rig->model->index(1)).contains(button));
    // On the message but beside the button: nothing.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, button.topRight() + QPoint(30, -12));
    // Checked before the next click, as a row already busy would let awaitAnswer() pass for the
    // wrong one.
    QCOMPARE(m_rig->model->index(1).data(MessageListModel::BusyRole).toBool(), false);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, button.center());
    awaitAnswer(1);
    QCOMPARE(shown(1), QStringLiteral("[es] ") + m_rig->model->messageAt(1).message);
    // The button moved with the longer text, and still answers.
    const QRect moved = m_view->delegate().toggleRect(optionFor(1), m_rig->model->index(1));
    // The rect is worked out again, since the old one belongs to the layout with the shorter text.
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, moved.center());
    QCOMPARE(shown(1), m_rig->model->messageAt(1).message);
}

void TestMessageHistoryTranslation::aFailureShowsItsLine() {
    // Answered in another language than asked: a failure.
    m_rig->serveTranslations({}, QStringLiteral("zh-CN"));
    show();
    m_rig->model->setMessages(Rig::conversation(3));
    settle();
    const int before = m_view->visualRect(m_rig->model->index(2)).height();
    m_rig->model->toggleTranslation(2);
    awaitAnswer(2);
    QCOMPARE(m_rig->model->index(2).data(MessageListModel::FailedTextRole).toString(),
             QStringLiteral("Translation failed. Try again."));
    QCOMPARE(shown(2), m_rig->model->messageAt(2).message);
    QCOMPARE(m_rig->model->index(2).data(MessageListModel::ToggleTextRole).toString(),
             QStringLiteral("Translate"));
    // The row grew by the status line, and the view still shows its end.
    QVERIFY(m_view->visualRect(m_rig->model->index(2)).height() > before);
    QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    QVERIFY(m_view->viewport()->rect().contains(m_view->visualRect(m_rig->model->index(2))));
}

void TestMessageHistoryTranslation::aTranslationAboveKeepsThePlace() {
    // A translation much longer than its original.
    m_rig->serveTranslations(QStringLiteral(" and a long explanation of it").repeated(10));
    show();
    m_rig->model->setMessages(Rig::conversation(80));
    settle();
    QScrollBar *bar = m_view->verticalScrollBar();
    // Asked for while the view is at the end; the answer comes only after the scroll to the
    // middle.
    m_rig->model->toggleTranslation(1);
    bar->setValue(bar->maximum() / 2);
    const QModelIndex top = m_view->indexAt(QPoint(10, 0));
    // Row 1 has to lie wholly above the viewport, or its growth would show in the rows in sight.
    QVERIFY(top.row() > 2);
    const int topY = m_view->visualRect(top).top();
    const int value = bar->value();
    awaitAnswer(1);
    // If the translation adds 150 px above, a scroll value of 2000 has to become 2150 for the top
    // row to keep its y. The index stays good, as no row is added or removed.
    QCOMPARE(m_view->visualRect(top).top(), topY);
    QVERIFY(bar->value() > value);
}

QTEST_MAIN(TestMessageHistoryTranslation)

#include "tst_messagehistorytranslation.moc"
