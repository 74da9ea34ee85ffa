/*
 * Drives a ChatComposer in a real window through key presses, input method events, the clipboard
 * and its setters, and checks what it shows, sends and reports. Tests build their own Fixture and
 * call its show() before typing, as the keys are meant for an exposed, focused text area. Results
 * are read from value(), from child widgets found by object name, and from spies on sendRequested
 * and valueChanged. The theme is installed once for the whole process, so a test that changes the
 * application's font or style sheet has to put it back. The last test joins two composers through
 * one DraftStore.
 */
#include "support/TypedText.h"
#include "ui/composer/ChatComposer.h"
#include "ui/composer/DraftBinding.h"
#include "ui/composer/DraftStore.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/Dictionary.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <memory>

using namespace quolm::ui;

namespace {

// One character, but two UTF-16 units, a high and a low surrogate. QString sizes and cursor
// positions count units, so a length limit can fall in its middle.
const QString emoji = QStringLiteral("😀");

// The composer is a child of the window, which deletes it; the raw pointer owns nothing. The
// language stands above the window so that it outlives the composer that was built with it.
struct Fixture {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    QWidget window;
    ChatComposer *composer = new ChatComposer(language, &window);

    Fixture() {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(composer);
        // The stretch takes the spare part of the 600 px, so the composer gets the height it asks
        // for and the height tests measure its own choice.
        layout->addStretch();
        window.resize(480, 600);
    }

    QPlainTextEdit *input() const { return composer->input(); }
    QPushButton *button() const { return composer->findChild<QPushButton *>("chatComposerSend"); }
    // Finds a label by its object name, so renaming one in the composer breaks the tests that ask
    // for it.
    QLabel *label(const char *name) const { return composer->findChild<QLabel *>(QLatin1String(name)); }

    // Reports failure as a bool for the caller's QVERIFY: that macro returns from the function it
    // stands in, so used here it would not end the test.
    bool show() {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // Focus is asked for once the window is exposed, and the events are processed so that
        // focus and the first layout are settled before a test types or measures.
        input()->setFocus();
        QApplication::processEvents();
        return true;
    }
};

// Puts text under composition into the target: the event has no commit string, so the text is
// displayed but is not part of the document yet.
void preedit(QWidget *target, const QString &text) {
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(target, &event);
}

// Ends a composition: the event's preedit text is empty and its commit string goes into the
// document. sendEvent delivers at once, so the result can be checked right after the call.
void commit(QWidget *target, const QString &text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

void placeCursor(QPlainTextEdit *input, int position) {
    // textCursor() returns a copy, so moving it has no effect until it is set back. The position
    // counts UTF-16 units: the end of "ab" plus an emoji is 4, not 3.
    QTextCursor cursor = input->textCursor();
    cursor.setPosition(position);
    input->setTextCursor(cursor);
}

QString lines(int count) {
    QStringList all;
    for (int i = 1; i <= count; ++i)
        all << QStringLiteral("line %1").arg(i);
    return all.join(u'\n');
}

// Tells whether some surrogate lacks its partner, which is what a cut through a pair leaves
// behind. A whole emoji gives false; its first unit alone, or its second alone, gives true.
bool hasLoneSurrogate(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            // The bounds test comes first, so a high surrogate at the very end counts as lone
            // without reading past the text.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            // Steps over the low half of a complete pair; otherwise the next turn would take it
            // for a lone one.
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

class TestChatComposer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void enterInsertsALineBreak_data();
    void enterInsertsALineBreak();
    void ctrlEnterSendsOnlyWhenAllowed_data();
    void ctrlEnterSendsOnlyWhenAllowed();
    void nothingSendsDuringAPreedit();
    void heightFollowsTheText_data();
    void heightFollowsTheText();
    void heightFollowsTheWidth();
    void heightFollowsTheFont_data();
    void heightFollowsTheFont();
    void sameValueKeepsCursorSelectionAndUndo();
    void valueChangedReportsTheCustomersEditsOnly();
    void maximumLengthNeverSplitsAPair_data();
    void maximumLengthNeverSplitsAPair();
    void statusAndButton_data();
    void statusAndButton();
    void textsFollowTheLanguageAndPlaceholder();
    void accessibleNamesAndDescription();
    void composersOfOneDraftShowEachOthersTyping();
};

// The client's own fonts and style sheets: the text area's frame and padding
// are the theme's.
void TestChatComposer::initTestCase() {
    Theme::install(*qApp);
    Theme::addSignedInSheets();
}

void TestChatComposer::enterInsertsALineBreak_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // The keypad's key is a different key code and carries a modifier, so a handler that knows
    // only Return, or only presses without modifiers, would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
}

void TestChatComposer::enterInsertsALineBreak() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    QVERIFY(f.show());
    QSignalSpy sent(f.composer, &ChatComposer::sendRequested);
    QTest::keyClicks(f.input(), QStringLiteral("hello"));
    QTest::keyClick(f.input(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(f.input(), QStringLiteral("there"));
    QCOMPARE(f.composer->value(), QStringLiteral("hello\nthere"));
    // Plain Enter must do one thing only: the break is in the value and no send was asked for.
    QCOMPARE(sent.size(), 0);
}

// Each refusing row has a single reason, be it one of the three flags or a text with nothing to
// send, so a failing row points to the rule that broke.
void TestChatComposer::ctrlEnterSendsOnlyWhenAllowed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sending");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("sendDisabled");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("sends");
    QTest::newRow("allowed") << "hello" << false << false << false << int(Qt::Key_Return) << true;
    QTest::newRow("allowed, keypad Enter")
        << "hello" << false << false << false << int(Qt::Key_Enter) << true;
    QTest::newRow("while sending") << "hello" << true << false << false << int(Qt::Key_Return) << false;
    QTest::newRow("disabled") << "hello" << false << true << false << int(Qt::Key_Return) << false;
    QTest::newRow("send disabled") << "hello" << false << false << true << int(Qt::Key_Return) << false;
    // Spaces, a tab and a line break alone count as nothing to send, though the text is not empty.
    QTest::newRow("blank") << " \n\t " << false << false << false << int(Qt::Key_Return) << false;
    QTest::newRow("empty") << "" << false << false << false << int(Qt::Key_Return) << false;
}

void TestChatComposer::ctrlEnterSendsOnlyWhenAllowed() {
    QFETCH(QString, text);
    QFETCH(bool, sending);
    QFETCH(bool, disabled);
    QFETCH(bool, sendDisabled);
    QFETCH(int, key);
    QFETCH(bool, sends);
    Fixture f;
    QVERIFY(f.show());
    f.composer->setValue(text);
    f.composer->setSending(sending);
    f.composer->setInputDisabled(disabled);
    f.composer->setSendDisabled(sendDisabled);
    // Made after the setters, so the counts below come from three attempts alone: the key, the
    // button and submit(). An allowed row goes 1, 2, 3; a refused one stays at 0.
    QSignalSpy sent(f.composer, &ChatComposer::sendRequested);

    QTest::keyClick(f.input(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(sent.size(), sends ? 1 : 0);
    // Ctrl+Enter never becomes a line break.
    QCOMPARE(f.composer->value(), text);
    QCOMPARE(f.button()->isEnabled(), sends);
    // Only setInputDisabled closes the text area; sending and setSendDisabled stop the send but
    // leave the customer typing.
    QCOMPARE(f.input()->isEnabled(), !disabled);
    // The button asks by the same rule.
    f.button()->click();
    QCOMPARE(sent.size(), sends ? 2 : 0);
    // A disabled button ignores click() by itself, but submit() does not pass through the button,
    // so here the composer has to apply the rule on its own.
    f.composer->submit();
    QCOMPARE(sent.size(), sends ? 3 : 0);
}

// Ctrl+Enter while an input method composes belongs to the composition.
void TestChatComposer::nothingSendsDuringAPreedit() {
    Fixture f;
    QVERIFY(f.show());
    QSignalSpy sent(f.composer, &ChatComposer::sendRequested);
    QTest::keyClicks(f.input(), QStringLiteral("hello "));
    // The text "hello " could be sent as it is, so the composition is the only thing that holds
    // back both the key and the button here.
    preedit(f.input(), QStringLiteral("ni"));
    QVERIFY(f.composer->composing());
    QTest::keyClick(f.input(), Qt::Key_Return, Qt::ControlModifier);
    f.button()->click();
    QCOMPARE(sent.size(), 0);

    // The committed character takes the place of "ni", which never reaches value().
    commit(f.input(), QStringLiteral("你"));
    QVERIFY(!f.composer->composing());
    QCOMPARE(f.composer->value(), QStringLiteral("hello 你"));
    QTest::keyClick(f.input(), Qt::Key_Return, Qt::ControlModifier);
    // Exactly one request: the attempts made during the composition were dropped, not kept until
    // it ended.
    QCOMPARE(sent.size(), 1);
}

// The height column names the expected zone: "minimum" is the 72 px floor, "ceiling" the 160 px
// limit, and "content" a height between them that fits the text.
void TestChatComposer::heightFollowsTheText_data() {
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QString>("height");
    QTest::newRow("empty") << 0 << "minimum";
    QTest::newRow("1 line") << 1 << "minimum";
    QTest::newRow("2 lines") << 2 << "minimum";
    QTest::newRow("5 lines") << 5 << "content";
    QTest::newRow("20 lines") << 20 << "ceiling";
}

void TestChatComposer::heightFollowsTheText() {
    QFETCH(int, lineCount);
    QFETCH(QString, height);
    Fixture f;
    QVERIFY(f.show());
    const int minimum = f.input()->height();
    QCOMPARE(minimum, 72);
    QVERIFY(!f.input()->verticalScrollBar()->isVisible());

    f.composer->setValue(lines(lineCount));
    // The new height is applied through the layout, so the pending events have to run before
    // anything is measured.
    QApplication::processEvents();
    const int lineHeight = f.input()->fontMetrics().lineSpacing();
    // The lines are measured against the viewport, the area inside frame and padding, while the 72
    // and 160 px limits hold for the whole text area.
    const int viewport = f.input()->viewport()->height();
    const int shown = f.input()->height();
    if (height == QLatin1String("minimum")) {
        QCOMPARE(shown, minimum);
    } else if (height == QLatin1String("content")) {
        // Every line shows, and not a line more than the text needs.
        QVERIFY2(shown > minimum && shown < 160, qPrintable(QString::number(shown)));
        // With five lines the viewport holds at least five line heights but less than six, so
        // neither a cut line nor a spare one passes.
        QVERIFY(viewport >= lineCount * lineHeight);
        QVERIFY(viewport < (lineCount + 1) * lineHeight);
    } else {
        QCOMPARE(shown, 160);
        QVERIFY(viewport < lineCount * lineHeight);
    }
    const bool scrolls = height == QLatin1String("ceiling");
    QCOMPARE(f.input()->verticalScrollBar()->isVisible(), scrolls);
    if (scrolls) {
        // A visible bar is not enough: a maximum above 0 means there is hidden text to scroll to.
        QVERIFY(f.input()->verticalScrollBar()->maximum() > 0);
        // The scroll bar leaves the lines where they were: nothing wraps
        // that did not before.
        QCOMPARE(f.input()->document()->lineCount(), lineCount);
    }

    // And back.
    f.composer->setValue(QStringLiteral("one line"));
    QApplication::processEvents();
    // The height has to shrink as well, so it must follow the current text and not the tallest one
    // so far.
    QCOMPARE(f.input()->height(), minimum);
    QVERIFY(!f.input()->verticalScrollBar()->isVisible());
}

// The same text wraps into more lines in a narrower text area.
void TestChatComposer::heightFollowsTheWidth() {
    Fixture f;
    QVERIFY(f.show());
    // Thirty words make one paragraph of 149 characters without a line break, so the number of
    // lines depends on wrapping alone.
    f.composer->setValue(QStringLiteral("word ").repeated(30).trimmed());
    QApplication::processEvents();
    const int wide = f.input()->height();
    // The wide height must lie below the ceiling, or the narrower window could not make the text
    // area any taller.
    QVERIFY(wide < 160);
    f.window.resize(220, 600);
    // Retried, as the new window size reaches the text area through the layout and its events, not
    // within resize().
    QTRY_VERIFY(f.input()->height() > wide);
    f.window.resize(480, 600);
    QTRY_COMPARE(f.input()->height(), wide);
}

void TestChatComposer::heightFollowsTheFont_data() {
    QTest::addColumn<bool>("themed");
    // The text size setting renders the theme at another root size.
    QTest::newRow("text size setting") << true;
    // A font change alone, with nothing in the style sheet that moves.
    QTest::newRow("application font") << false;
}

void TestChatComposer::heightFollowsTheFont() {
    QFETCH(bool, themed);
    const double root = Theme::rootTextSize();
    const QFont font = QApplication::font();
    // The font and the style sheet belong to the whole application. The guard puts them back even
    // when a failing check returns early, so the tests that follow start from the same look. The
    // sheet is set again because the "application font" row empties it.
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(font);
        qApp->setStyleSheet(Theme::styleSheet(root));
        Theme::setRootTextSize(*qApp, root);
    });
    // Emptied before the fixture is built, so the first height is already measured without the
    // sheet and the later change comes from the font alone.
    if (!themed)
        qApp->setStyleSheet(QString());
    Fixture f;
    QVERIFY(f.show());
    f.composer->setValue(QStringLiteral("one line"));
    QApplication::processEvents();
    const int minimum = f.input()->height();
    QCOMPARE(minimum, 72);

    if (themed) {
        Theme::setRootTextSize(*qApp, 48);
    } else {
        QFont large = font;
        large.setPixelSize(48);
        QApplication::setFont(large);
    }
    // Two lines of 48 px text are well over the 72 px floor.
    QTRY_VERIFY(f.input()->height() > 2 * 48);
    // Large text raises the height but not the ceiling.
    QVERIFY(f.input()->height() <= 160);
    // The size goes back by hand while the window is still open, to see the text area shrink
    // again; the guard acts only when the test ends.
    if (themed) {
        Theme::setRootTextSize(*qApp, root);
    } else {
        QApplication::setFont(font);
    }
    QTRY_COMPARE(f.input()->height(), minimum);
}

// The draft echoes the customer's own typing back through setValue; that
// must not disturb the cursor, the selection or the undo history.
void TestChatComposer::sameValueKeepsCursorSelectionAndUndo() {
    Fixture f;
    QVERIFY(f.show());
    QTest::keyClicks(f.input(), QStringLiteral("hello world"));
    QTextCursor selection = f.input()->textCursor();
    // The first call moves anchor and position to 6; the second keeps the anchor and moves the
    // position to 11, which selects "world". The cursor sits away from the end, so a reset would
    // be noticed.
    selection.setPosition(6);
    selection.setPosition(11, QTextCursor::KeepAnchor);
    f.input()->setTextCursor(selection);
    QVERIFY(f.input()->document()->isUndoAvailable());

    // Made after the typing. It ends at 2, one for the undo and one for the redo: neither setValue
    // call, with the same text or another, is reported.
    QSignalSpy changed(f.composer, &ChatComposer::valueChanged);
    f.composer->setValue(QStringLiteral("hello world"));
    QCOMPARE(f.input()->textCursor().anchor(), 6);
    QCOMPARE(f.input()->textCursor().position(), 11);
    QCOMPARE(f.input()->textCursor().selectedText(), QStringLiteral("world"));
    QVERIFY(f.input()->document()->isUndoAvailable());
    // A real undo and redo, since replacing the whole text with setPlainText would clear the
    // history and leave nothing to take back.
    f.input()->undo();
    // Checks only that the text changed, because Qt may merge several typed letters into one undo
    // step.
    QVERIFY(f.composer->value() != QStringLiteral("hello world"));
    f.input()->redo();
    QCOMPARE(f.composer->value(), QStringLiteral("hello world"));

    // A different value (another conversation's draft) replaces the text.
    f.composer->setValue(QStringLiteral("another draft"));
    QCOMPARE(f.composer->value(), QStringLiteral("another draft"));
    // "another draft" has 13 units, so the cursor stands at its end, ready to go on typing.
    QCOMPARE(f.input()->textCursor().position(), 13);
    QVERIFY(!f.input()->textCursor().hasSelection());
    QCOMPARE(changed.size(), 2);
}

void TestChatComposer::valueChangedReportsTheCustomersEditsOnly() {
    Fixture f;
    QVERIFY(f.show());
    QSignalSpy changed(f.composer, &ChatComposer::valueChanged);
    f.composer->setValue(QStringLiteral("from the draft"));
    f.composer->setValue(QString());
    // A report here would send the draft's own text back to the draft as if the customer had typed
    // it.
    QCOMPARE(changed.size(), 0);
    QTest::keyClicks(f.input(), QStringLiteral("ab"));
    QTest::keyClick(f.input(), Qt::Key_Backspace);
    // One signal for each key, each carrying the whole text and not the difference: "a", "ab",
    // then "a" after Backspace.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("a"));
    QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("ab"));
    QCOMPARE(changed.at(2).at(0).toString(), QStringLiteral("a"));
}

// Each row sets "before", places the cursor, and performs the action named in "how" with "added".
// A name other than type, paste, compose or set, here "limit 3", lowers the limit instead.
void TestChatComposer::maximumLengthNeverSplitsAPair_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("added");
    QTest::addColumn<QString>("expected");
    // The limit is 5 units; an emoji takes 2.
    QTest::newRow("typed emoji with room") << "abc" << 3 << "type" << emoji << "abc" + emoji;
    // Four units and two more make six, one over the limit. The emoji is refused whole, so the
    // text stays at four units rather than being filled up with half a pair.
    QTest::newRow("typed emoji one unit short") << "abcd" << 4 << "type" << emoji << "abcd";
    QTest::newRow("typed emoji inside the text, one short") << "abcd" << 2 << "type" << emoji << "abcd";
    QTest::newRow("typed letter at the limit") << "abcde" << 5 << "type"
                                               << "f"
                                               << "abcde";
    // After "abc" two units are free: "x" takes one and the emoji no longer fits. The cut ends
    // there, so the "y" behind it is dropped too, although it would fit.
    QTest::newRow("pasted text cut before a pair") << "abc" << 3 << "paste"
                                                   << "x" + emoji + "y"
                                                   << "abcx";
    // "ab" and the emoji make four units, "y" is the fifth and "z" is cut.
    QTest::newRow("pasted pair with room") << "ab" << 2 << "paste" << emoji + "yz"
                                           << "ab" + emoji + "y";
    QTest::newRow("composed emoji one unit short") << "abcd" << 4 << "compose" << emoji << "abcd";
    // "ab", "x" and the first emoji fill the five units exactly; the second emoji is dropped.
    QTest::newRow("composed text cut before a pair") << "ab" << 2 << "compose"
                                                     << "x" + emoji + emoji << "abx" + emoji;
    QTest::newRow("set value over the limit") << "" << 0 << "set"
                                              << "abcd" + emoji << "abcd";
    // The text has four units and a limit of 3 falls inside the emoji, so the cut moves back to 2.
    QTest::newRow("limit lowered under a pair") << "ab" + emoji << 4 << "limit 3"
                                                << ""
                                                << "ab";
}

void TestChatComposer::maximumLengthNeverSplitsAPair() {
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, how);
    QFETCH(QString, added);
    QFETCH(QString, expected);
    Fixture f;
    QVERIFY(f.show());
    f.composer->setMaximumLength(5);
    // Set after the limit, which no "before" text exceeds, so the starting text is complete when
    // the cursor is placed.
    f.composer->setValue(before);
    placeCursor(f.input(), cursor);
    QSignalSpy changed(f.composer, &ChatComposer::valueChanged);

    if (how == QLatin1String("type")) {
        quolm::test::typeText(f.input(), added);
    } else if (how == QLatin1String("paste")) {
        QApplication::clipboard()->setText(added);
        f.input()->paste();
    } else if (how == QLatin1String("compose")) {
        // A composition is opened first so that the commit ends a real one; its "x" is replaced
        // and never counts as text.
        preedit(f.input(), QStringLiteral("x"));
        commit(f.input(), added);
    } else if (how == QLatin1String("set")) {
        f.composer->setValue(added);
    } else {
        f.composer->setMaximumLength(3);
    }
    QCOMPARE(f.composer->value(), expected);
    QVERIFY(!hasLoneSurrogate(f.composer->value()));
    // Whoever keeps the value hears what is shown, cut or not.
    if (expected != before) {
        // This holds for the "set" and "limit 3" rows too: setValue is silent when it takes the
        // text as given, but a cut leaves the composer with a text its caller doesn't know, so it
        // must be reported.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toString(), expected);
    }

    // Undo takes the edit back with its cut, and never past the limit.
    f.input()->undo();
    // The limit is optional, hence value_or; all rows have set one. In the "limit 3" row an undo
    // that brought the emoji back would make four units and fail here.
    QVERIFY(f.composer->value().size() <= f.composer->maximumLength().value_or(0));
    QVERIFY(!hasLoneSurrogate(f.composer->value()));
    // Only the customer's own edits must be undone exactly. For the other two rows the length and
    // the whole pairs are all that is checked.
    if (how == QLatin1String("type") || how == QLatin1String("paste") || how == QLatin1String("compose"))
        QCOMPARE(f.composer->value(), before);
}

void TestChatComposer::statusAndButton_data() {
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("button");
    const QString failed = QStringLiteral("Send failed. Your draft is kept. Try again.");
    QTest::newRow("idle") << false << ""
                          << "Drafts stay with this account and conversation."
                          << "Send";
    QTest::newRow("sending") << true << ""
                             << "Sending… draft kept; repeated sends are blocked."
                             << "Sending…";
    QTest::newRow("failed") << false << failed << failed << "Retry send";
    // With both set, the send decides the status text and the button's words, while the error
    // still decides the alert role and the error state.
    QTest::newRow("retrying") << true << failed << "Sending… draft kept; repeated sends are blocked."
                              << "Sending…";
}

void TestChatComposer::statusAndButton() {
    QFETCH(bool, sending);
    QFETCH(QString, error);
    QFETCH(QString, status);
    QFETCH(QString, button);
    Fixture f;
    QVERIFY(f.show());
    f.composer->setValue(QStringLiteral("hello"));
    f.composer->setSending(sending);
    f.composer->setErrorText(error);

    QLabel *statusLine = f.label("chatComposerStatus");
    QCOMPARE(statusLine->text(), status);
    QVERIFY(statusLine->isVisible());
    QCOMPARE(f.button()->text(), button);
    QCOMPARE(f.button()->accessibleName(), button);
    // The text is sendable, so only a running send disables the button; after a failure it stays
    // enabled for the retry.
    QCOMPARE(f.button()->isEnabled(), !sending);
    const bool failedBefore = !error.isEmpty();
    QCOMPARE(statusLine->property("role").toString(), failedBefore ? "alert" : "status");
    QAccessibleInterface *line = QAccessible::queryAccessibleInterface(statusLine);
    QVERIFY(line);
    // The role follows the error text, so a retry keeps the alert role although the line already
    // reads as sending.
    QCOMPARE(line->role(), failedBefore ? QAccessible::AlertMessage : QAccessible::StatusBar);
    QCOMPARE(line->text(QAccessible::Name), status);
    QCOMPARE(f.composer->property("state").toString(), failedBefore ? "error" : "");
    QCOMPARE(f.input()->property("invalid").toBool(), failedBefore);
    QCOMPARE(f.composer->property("busy").toBool(), sending);
    QAccessibleInterface *form = QAccessible::queryAccessibleInterface(f.composer);
    QVERIFY(form);
    QCOMPARE(form->role(), QAccessible::Form);
    // busy is a bit-field of a wider integer type; the cast gives QCOMPARE two operands of the
    // same type.
    QCOMPARE(bool(form->state().busy), sending);
    // The text area stays editable during a send: typing then is kept.
    QVERIFY(f.input()->isEnabled());

    // Everything returns to normal.
    f.composer->setSending(false);
    f.composer->setErrorText(QString());
    QCOMPARE(statusLine->text(), QStringLiteral("Drafts stay with this account and conversation."));
    QCOMPARE(f.button()->text(), QStringLiteral("Send"));
    // The interface was fetched while the error may still have been set, so the role has to be
    // worked out at each call and not fixed when the interface is made.
    QCOMPARE(line->role(), QAccessible::StatusBar);
    QCOMPARE(f.composer->property("state").toString(), QString());
    QVERIFY(!f.input()->property("invalid").toBool());
    QVERIFY(!form->state().busy);
}

void TestChatComposer::textsFollowTheLanguageAndPlaceholder() {
    Fixture f;
    QVERIFY(f.show());
    QCOMPARE(f.input()->placeholderText(), QStringLiteral("Write a message…"));
    f.composer->setPlaceholder(QStringLiteral("Ask about boosting…"));
    QCOMPARE(f.input()->placeholderText(), QStringLiteral("Ask about boosting…"));

    const Dictionary chinese = Dictionary::load(QStringLiteral("zh-CN"));
    f.language.change(QStringLiteral("zh-CN"));
    QCOMPARE(f.button()->text(), chinese.text(QStringLiteral("chat.send")));
    // Guards the comparison above: if the dictionary gave English for Chinese, both sides would
    // agree and the change would go unseen.
    QVERIFY(f.button()->text() != QStringLiteral("Send"));
    QCOMPARE(f.label("chatComposerHint")->text(), chinese.text(QStringLiteral("chat.shortcut")));
    QCOMPARE(f.label("chatComposerStatus")->text(), chinese.text(QStringLiteral("chat.draftKept")));
    QCOMPARE(f.input()->accessibleName(), chinese.text(QStringLiteral("chat.label")));
    // A placeholder set by the caller outlives a language change; the next line clears it, and the
    // default returns in the language now in use, not the one it had before.
    QCOMPARE(f.input()->placeholderText(), QStringLiteral("Ask about boosting…"));
    f.composer->setPlaceholder(QString());
    QCOMPARE(f.input()->placeholderText(), chinese.text(QStringLiteral("chat.placeholder")));
}

void TestChatComposer::accessibleNamesAndDescription() {
    Fixture f;
    QVERIFY(f.show());
    QLabel *label = f.label("chatComposerLabel");
    QCOMPARE(label->text(), QStringLiteral("Message"));
    // The label is hidden from view but still there: its text and buddy name the field for
    // assistive technology.
    QVERIFY(!label->isVisible());
    QCOMPARE(label->buddy(), f.input());
    QCOMPARE(f.input()->accessibleName(), QStringLiteral("Message"));
    QCOMPARE(f.composer->accessibleName(), QStringLiteral("Message"));
    QCOMPARE(f.button()->accessibleName(), QStringLiteral("Send"));

    const QString hint = QStringLiteral("Enter: new line · Ctrl + Enter: send");
    QCOMPARE(f.label("chatComposerHint")->text(), hint);
    // A line that is no live region stays the plain text Qt makes of it.
    QAccessibleInterface *hintLine = QAccessible::queryAccessibleInterface(f.label("chatComposerHint"));
    QVERIFY(hintLine);
    QCOMPARE(hintLine->role(), QAccessible::StaticText);
    QCOMPARE(hintLine->text(QAccessible::Name), hint);
    QAccessibleInterface *input = QAccessible::queryAccessibleInterface(f.input());
    QVERIFY(input);
    QCOMPARE(input->text(QAccessible::Name), QStringLiteral("Message"));
    // The description joins the shortcut hint and the current status line with a line break. An
    // error takes the status line's place in it, and the same interface must report that without
    // being fetched again.
    QCOMPARE(input->text(QAccessible::Description),
             hint + u'\n' + QStringLiteral("Drafts stay with this account and conversation."));
    f.composer->setErrorText(QStringLiteral("Send failed. Your draft is kept. Try again."));
    QCOMPARE(input->text(QAccessible::Description),
             hint + u'\n' + QStringLiteral("Send failed. Your draft is kept. Try again."));
}

// Two views of one conversation: what is typed in one shows in the other at
// once, and the typing one keeps its cursor and undo history.
void TestChatComposer::composersOfOneDraftShowEachOthersTyping() {
    Fixture f;
    DraftStore store(f.dir.filePath(QStringLiteral("drafts")));
    ChatComposer *second = new ChatComposer(f.language, &f.window);
    f.window.layout()->addWidget(second);
    const QString account = QStringLiteral("website:12");
    const QString conversation = QStringLiteral("order:7:team");
    // The two bindings share only the store and the keys, so text typed in one composer reaches
    // the other through the store.
    DraftBinding firstBinding(store, account, conversation);
    DraftBinding secondBinding(store, account, conversation);
    // Ties a composer and a binding both ways. Typing goes from valueChanged to setText, and a
    // changed draft comes back through setValue. The circle ends there, because setValue does not
    // report a text it takes unchanged.
    const auto bind = [](ChatComposer *composer, DraftBinding &binding) {
        QObject::connect(&binding, &DraftBinding::changed, composer,
                         [composer, &binding] { composer->setValue(binding.text()); });
        QObject::connect(composer, &ChatComposer::valueChanged, &binding,
                         [&binding](const QString &text) { binding.setText(text); });
        // The changed signal tells of later changes only, so the draft's present text is put in
        // once by hand.
        composer->setValue(binding.text());
    };
    bind(f.composer, firstBinding);
    bind(second, secondBinding);
    QVERIFY(f.show());

    QTest::keyClicks(f.input(), QStringLiteral("on my way"));
    QCOMPARE(second->value(), QStringLiteral("on my way"));
    // The extra parentheses keep the macro from taking the comma inside the braces as a separator
    // between its arguments.
    QCOMPARE(store.read(account, conversation), (DraftRecord{QStringLiteral("on my way"), 9}));
    // All nine letters have been typed and the cursor stands after the last, so the draft's echo
    // did not move it.
    QCOMPARE(f.input()->textCursor().position(), 9);
    f.input()->undo();
    // How much one undo removes is left to Qt; what counts is that the other composer shows the
    // same shorter text.
    QVERIFY(f.composer->value().size() < 9);
    QCOMPARE(second->value(), f.composer->value());

    // Only the first binding moves to another conversation, whose draft is empty. Its composer
    // empties, but that must not be written to the old conversation, which the second composer
    // still shows as stored.
    firstBinding.setKeys(account, QStringLiteral("order:8:team"));
    QCOMPARE(f.composer->value(), QString());
    QCOMPARE(second->value(), store.read(account, conversation).text);
}

// Creates the QApplication that the widgets, fonts and clipboard need, then runs the private slots
// of the class.
QTEST_MAIN(TestChatComposer)
#include "tst_chatcomposer.moc"
