// The store's HTML copy as the plain text the price list shows: the layout
// rules, the localised text nodes, and markup from outside at its worst,
// each with the exact text it must give.

#include "ui/catalog/HtmlText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace quolm::ui;

namespace {

// Reserving the final size first keeps the large rows from growing the string again and again.
// Zero times gives an empty string.
QString repeated(const QString &text, int times) {
    QString all;
    all.reserve(text.size() * times);
    for (int i = 0; i < times; ++i)
        all.append(text);
    return all;
}

// What a JSON string escape gives the copy: "\ud800" is a lone surrogate.
QString fromJsonString(const char *escaped) {
    // C++ does not allow a surrogate to be spelled as a universal character name, so callers
    // double the backslash and leave the escape to the JSON parser. The text travels as the only
    // element of an array and is taken out again.
    return QJsonDocument::fromJson(QByteArray("[\"") + escaped + "\"]").array().at(0).toString();
}

// One character long, not empty: joining it puts a real zero character into the middle of the
// markup.
const QString nul(QChar(0));

} // namespace

// Each table test passes its rows through HtmlText::plainText and compares the complete result.
// The layout and outside markup rows run in English, where texts stay as written, so a mismatch
// there comes from the parsing or the spacing and not from a translation.
class TestHtmlText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void localisesEachTextNode_data();
    void localisesEachTextNode();
    void outsideMarkup_data();
    void outsideMarkup();
    void largeCopy_data();
    void largeCopy();
    void parserErrorsStaySilent();
};

void TestHtmlText::layout_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    // Each cell ends in a dot, the last one included. Trimming removes the white space after that
    // dot but not the dot itself.
    QTest::newRow("two-cell row") << QStringLiteral("<table><tr><td>A</td><td>B</td></tr></table>")
                                  << QStringLiteral("A · B ·");
    // The last row ends its line and the table then ends another, which leaves one empty line
    // before "tail". Between the two rows only the row's own line feed counts.
    QTest::newRow("rows, header cells and the text after the table")
        << QStringLiteral(
               "<table><tbody><tr><th>Package</th><td>Duo</td></tr><tr><th>Players</th><td>2</td></tr>"
               "</tbody></table>tail")
        << QStringLiteral("Package · Duo ·\nPlayers · 2 ·\n\ntail");
    // The source's own line feed between the rows adds to the row's.
    QTest::newRow("rows on lines of their own")
        << QStringLiteral("<table>\n<tr><td>A</td></tr>\n<tr><td>B</td></tr>\n</table>")
        << QStringLiteral("A ·\n\nB ·");
    // The dot belongs to the cell and not to its text: three cells give three dots, although only
    // one of them holds a letter.
    QTest::newRow("empty cells still separate")
        << QStringLiteral("<table><tr><td></td><td>B</td><th></th></tr></table>")
        << QStringLiteral("· B · ·");
    // After "b" both the item and its list end a line, hence the empty line before "c". After
    // "One" only the paragraph does.
    QTest::newRow("paragraphs, lists and list items")
        << QStringLiteral("<p>One</p><ul><li>a</li><li>b</li></ul><ol><li>c</li></ol><p>Two</p>")
        << QStringLiteral("One\na\nb\n\nc\n\nTwo");
    // h7 is no heading and hr ends no line, so "7" and "8" run together while the six real levels
    // each get a line of their own.
    QTest::newRow("headings of every level, and no other")
        << QStringLiteral("<h1>1</h1><h2>2</h2><h3>3</h3><h4>4</h4><h5>5</h5><h6>6</h6><h7>7</h7><hr>8")
        << QStringLiteral("1\n2\n3\n4\n5\n6\n78");
    // A br counts as inline here and gives no line feed: "e<br>f" becomes "ef".
    QTest::newRow("inline elements add nothing")
        << QStringLiteral("<p>a<b>b</b><i>c</i><span>d</span>e<br>f</p>") << QStringLiteral("abcdef");
    QTest::newRow("space beside inline elements kept")
        << QStringLiteral("x<br> <b>y</b> <a href=\"/p\">z</a>") << QStringLiteral("x y z");
    // A block ends a line after itself and never starts one before itself, so text directly in
    // front of a paragraph joins it.
    QTest::newRow("text before the first element gets no line")
        << QStringLiteral("Hello<p>World</p>") << QStringLiteral("HelloWorld");
    // The feed after "a" comes from the first paragraph. "b" stands outside any block, so it gets
    // none and runs into "c".
    QTest::newRow("text between blocks")
        << QStringLiteral("<p>a</p>b<p>c</p>d") << QStringLiteral("a\nbc\nd");
    QTest::newRow("spaces and tabs collapse, none beside a line feed")
        << QStringLiteral("<p>  a \t b  </p> \t <p> c</p>") << QStringLiteral("a b\nc");
    // Four paragraphs end before "b", which makes four line feeds. They are cut to two, that is,
    // one empty line.
    QTest::newRow("at most one empty line")
        << QStringLiteral("<p>a</p><p></p><p> </p><p></p><p>b</p>") << QStringLiteral("a\n\nb");
    QTest::newRow("source line feeds count")
        << QStringLiteral("a\n\n\n\nb\n c") << QStringLiteral("a\n\nb\nc");
    // CR LF counts as one line feed, or "a" and "b" would have an empty line between them. The
    // empty line before "c" is the paragraph's feed plus the one from the source.
    QTest::newRow("CR LF and lone CR read as line feeds")
        << QStringLiteral("<p>a\r\nb</p>\r\n<p>c\rd</p>") << QStringLiteral("a\nb\n\nc\nd");
    // Both no-break spaces after "a" survive. Near "c" the ordinary spaces on either side of one
    // survive too, since neither has another ordinary space next to it.
    QTest::newRow("no-break spaces are no spaces to collapse")
        << QStringLiteral("a&nbsp;&nbsp;b \u00a0 c") << QStringLiteral("a\u00a0\u00a0b \u00a0 c");
    // At the ends even the white space that is never collapsed goes: no-break and ideographic
    // spaces, the byte order mark and the line separator.
    QTest::newRow("trimmed of every white space")
        << QStringLiteral("&nbsp;\u3000\ufeff<p>x</p>\u2028&nbsp;") << QStringLiteral("x");
    // A null and an empty QString compare equal, so this row and the next do not fix which of the
    // two comes back.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("white space only") << QStringLiteral(" \n\t ") << QString();
}

void TestHtmlText::layout() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlText::plainText(html, QStringLiteral("en")), text);
}

void TestHtmlText::localisesEachTextNode_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    const QString ru = QStringLiteral("ru");
    // The number is carried over exactly as written. The next row has a comma in it, and the comma
    // is not turned into a point.
    QTest::newRow("ru: value in millions")
        << ru << QStringLiteral("<td>More than 1.5M Rodo</td>") << QStringLiteral("Более 1.5M Rodo ·");
    QTest::newRow("ru: value with a comma")
        << ru << QStringLiteral("<p>More than 2,5M Rodo</p>") << QStringLiteral("Более 2,5M Rodo");
    QTest::newRow("ru: count of extractions") << ru << QStringLiteral("<td>12 successful extractions</td>")
                                              << QStringLiteral("12 успешных эвакуаций ·");
    // The sentence is rebuilt and not translated word by word: the count moves behind the Russian
    // words. The singular "raid" must match even with a count of 4.
    QTest::newRow("ru: count of raids")
        << ru << QStringLiteral("<td>4 raid played</td>") << QStringLiteral("Сыграно рейдов: 4 ·");
    // The phrase is recognised without the spaces around it, and those spaces still part it from
    // its neighbours. The two in front then collapse to one as in any other text.
    QTest::newRow("ru: spaces around the phrase kept between neighbours")
        << ru << QStringLiteral("<b>x</b>  12 successful extractions <b>y</b>")
        << QStringLiteral("x 12 успешных эвакуаций y");
    // Russian needs another word form after 2 than after 12. The general pattern would give the
    // form from the row for 12, so the exact entry has to be tried first.
    QTest::newRow("ru: table entry before the patterns")
        << ru << QStringLiteral("<td>2 successful extractions</td>")
        << QStringLiteral("2 успешные эвакуации ·");
    QTest::newRow("ru: each text node on its own")
        << ru << QStringLiteral("<h3>Service Rules</h3><ul><li>No loot guarantee</li></ul>")
        << QStringLiteral("Правила услуги\nБез гарантии добычи");
    QTest::newRow("ru: entities decoded before the lookup")
        << ru << QStringLiteral("USD&nbsp;/ order") << QStringLiteral("USD\u00a0/ order");
    // "No loot guarantee" has a translation when it stands in one node, as the row with the
    // service rules shows. Split in three, no piece is a known phrase, and each stays English.
    QTest::newRow("ru: a phrase split by markup is two phrases")
        << ru << QStringLiteral("No <b>loot</b> guarantee") << QStringLiteral("No loot guarantee");
    // Only the part before the dash is translated. The game's name after it stays as it is.
    QTest::newRow("ru: title of a carry package")
        << ru << QStringLiteral("Extraction Streak — Delta Frontier (Mobile)")
        << QStringLiteral("Серия эвакуаций — Delta Frontier (Mobile)");
    QTest::newRow("ru: design-system phrase")
        << ru << QStringLiteral("<p> Price list </p>") << QStringLiteral("Прайс-лист");
    QTest::newRow("zh-CN: design-system phrase inside a larger text")
        << QStringLiteral("zh-CN") << QStringLiteral("<b>a</b> Price list <b>b</b>")
        << QStringLiteral("a 价目表 b");
    // The same cell is translated in Russian above. Here the words stay English, while the dot
    // after the cell is still added, because layout does not depend on language.
    QTest::newRow("zh-CN: no Russian patterns")
        << QStringLiteral("zh-CN") << QStringLiteral("<td>12 successful extractions</td>")
        << QStringLiteral("12 successful extractions ·");
    // "Service Rules" has a Russian text but no Japanese one, and a phrase without an entry falls
    // back to its source.
    QTest::newRow("ja: copy without a translation stays")
        << QStringLiteral("ja") << QStringLiteral("<p>Service Rules</p>") << QStringLiteral("Service Rules");
    QTest::newRow("en: as written") << QStringLiteral("en") << QStringLiteral("<p>Price list</p>")
                                    << QStringLiteral("Price list");
}

void TestHtmlText::localisesEachTextNode() {
    QFETCH(QString, language);
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlText::plainText(html, language), text);
}

void TestHtmlText::outsideMarkup_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    // Elements still open at the end of the input are finished as usual, so the cell gets its dot.
    // "two" and "x" join because a table starts no new line.
    QTest::newRow("unclosed tags") << QStringLiteral("<p>one<li>two<table><tr><td>x")
                                   << QStringLiteral("one\ntwox ·");
    // End tags without a start add nothing, not even the line feed of a paragraph or the dot of a
    // cell.
    QTest::newRow("stray end tags") << QStringLiteral("a</div></span>b</p>c</td>d") << QStringLiteral("abcd");
    QTest::newRow("crossed tags") << QStringLiteral("<b>a<i>b</b>c</i>d") << QStringLiteral("abcd");
    QTest::newRow("tag never ended") << QStringLiteral("a<b") << QStringLiteral("a");
    // A bracket followed by a space is text, whereas "<b" in the row above begins a tag and is
    // dropped when the tag never ends.
    QTest::newRow("lone angle brackets") << QStringLiteral("1 < 2 > 0") << QStringLiteral("1 < 2 > 0");
    // Script content is no markup: the quoted end tag neither ends the script nor adds a line
    // feed, and all of it is left out.
    QTest::newRow("script holding an end tag")
        << QStringLiteral("a<script>if (x</y) { w('</p>') }</script>b") << QStringLiteral("ab");
    QTest::newRow("script never closed") << QStringLiteral("a<script>x</") << QStringLiteral("a");
    QTest::newRow("style holding an end tag")
        << QStringLiteral("a<style>p{}</b>x</style>c") << QStringLiteral("ac");
    // Here the content is dropped together with its elements, so the paragraph inside gives no
    // line feed between "a" and "b".
    QTest::newRow("noscript with blocks inside")
        << QStringLiteral("a<noscript><p>n</p></b></noscript>b") << QStringLiteral("ab");
    QTest::newRow("noscript never closed") << QStringLiteral("a<noscript>n</") << QStringLiteral("a");
    QTest::newRow("named and numeric entities")
        << QStringLiteral("&amp;&lt;&gt;&quot;&#39;&#65;&#x4E2D;&hellip;&mdash;&euro;")
        << QStringLiteral("&<>\"'A中…—€");
    // Decoding happens once. "&amp;x" becomes "&x" and is not read a second time as the start of
    // another entity.
    QTest::newRow("unknown entities stay as written")
        << QStringLiteral("&bogus; &NotAnEntity; &amp;x") << QStringLiteral("&bogus; &NotAnEntity; &x");
    // libxml2 reads "&#" and "&#x" without digits as a reference to nothing.
    QTest::newRow("numeric references without digits")
        << QStringLiteral("a&#;b&#xZZ;") << QStringLiteral("abZZ;");
    // Without the closing semicolon even a known name such as "&lt" is left alone.
    QTest::newRow("unterminated entities stay as written")
        << QStringLiteral("AT&T &amp &lt3 &") << QStringLiteral("AT&T &amp &lt3 &");
    // In turn: zero, a value just past the last code point 10FFFF, a surrogate, and a number too
    // large for 32 bits, which must not wrap round to some valid character.
    QTest::newRow("numeric references outside Unicode give nothing")
        << QStringLiteral("a&#0;b&#x110000;c&#xD800;d&#99999999999;e") << QStringLiteral("abcde");
    // Code that treats the copy as a C string would stop at the first zero character. The expected
    // text proves that everything behind it is still read.
    QTest::newRow("NUL inside text") << QStringLiteral("a") + nul + QStringLiteral("b<p>c") + nul +
                                            QStringLiteral("d</p>")
                                     << QStringLiteral("abcd");
    // The zero characters stand where only markup or white space is expected. They must not count
    // as text of their own or disturb the line between the paragraphs.
    QTest::newRow("NUL where an element may start")
        << nul + QStringLiteral("<p>") + nul + QStringLiteral("x</p>") + nul + QStringLiteral("<p>y</p>")
        << QStringLiteral("x\ny");
    // A lone surrogate has no valid UTF-8 form. It becomes one replacement character, and the
    // Chinese text behind it must come through undamaged.
    QTest::newRow("lone surrogate before Chinese")
        << fromJsonString("\\ud800\\u4e2d\\u6587 <b>\\u5b8c</b>") << QStringLiteral("\ufffd中文 完");
    QTest::newRow("lone low surrogate")
        << QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("中") << QStringLiteral("a\ufffd中");
    // The counterpart to the two rows above: a complete surrogate pair is one character and is not
    // replaced.
    QTest::newRow("pairs kept") << QStringLiteral("<p>\U0001F600 ok</p>") << QStringLiteral("\U0001F600 ok");
    // The copy is already Unicode when it arrives. If the parser believed these declarations, it
    // would decode the text a second time and garble everything outside ASCII.
    QTest::newRow("encoding declaration ignored")
        << QStringLiteral("<meta charset=\"iso-8859-1\"><meta http-equiv=\"Content-Type\" "
                          "content=\"text/html; charset=windows-1252\">中文 é")
        << QStringLiteral("中文 é");
    // "<!---->" is a complete, empty comment, so "c" is still text. The comment that never closes
    // swallows the rest.
    QTest::newRow("comments") << QStringLiteral("a<!-- hidden <p>x</p> -->b<!---->c<!-- never closed")
                              << QStringLiteral("abc");
    QTest::newRow("processing instruction and doctype")
        << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE html>q") << QStringLiteral("q");
    QTest::newRow("head and body tags in the middle")
        << QStringLiteral("a<html><head></head><body>b</body></html>") << QStringLiteral("ab");
    QTest::newRow("attributes are no text")
        << QStringLiteral("<img alt=\"alt\" src=x onerror=alert(1)>z") << QStringLiteral("z");
}

void TestHtmlText::outsideMarkup() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(HtmlText::plainText(html, QStringLiteral("en")), text);
}

void TestHtmlText::largeCopy_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    // No letter may be missing, so a depth limit that cuts the tree fails the row, and so does a
    // stack overflow. Ending a div adds no line feed, which is why "deep" and "after" touch.
    QTest::newRow("10,000 nested elements with text inside and after")
        << repeated(QStringLiteral("<div>a"), 10'000) + QStringLiteral("deep") +
               repeated(QStringLiteral("</div>"), 10'000) + QStringLiteral("after")
        << repeated(QStringLiteral("a"), 10'000) + QStringLiteral("deepafter");
    // The 10,000 items and lists all end after "x". Their line feeds trail the text, so trimming
    // removes every one.
    QTest::newRow("10,000 nested lists, never closed")
        << repeated(QStringLiteral("<ul><li>"), 10'000) + QStringLiteral("x") << QStringLiteral("x");
    // The innermost cell gives "x ·". Each of the 9,999 cells around it then adds the line feeds
    // of the inner row and table and a dot of its own.
    QTest::newRow("10,000 nested cells and rows")
        << repeated(QStringLiteral("<table><tr><td>"), 10'000) + QStringLiteral("x")
        << QStringLiteral("x ·") + repeated(QStringLiteral("\n\n·"), 9'999);
    // 4,194,304 characters in one node, which take one byte each as UTF-8 and two each in the
    // QString.
    const QString huge(4 * 1024 * 1024, u'w');
    QTest::newRow("one 4 MiB text node") << QStringLiteral("<p>") + huge + QStringLiteral("</p>") << huge;
    // Over four million white space characters shrink to nothing. Collapsing that shifts the
    // remaining text for each one removed would take quadratic time here.
    QTest::newRow("4 MiB of white space around a word")
        << QString(2 * 1024 * 1024, u' ') + QStringLiteral("x") + QString(2 * 1024 * 1024, u'\n')
        << QStringLiteral("x");
    // The first 99,999 cells keep the space behind their dot, and the last one loses it to
    // trimming.
    QTest::newRow("100,000 cells") << QStringLiteral("<table><tr>") +
                                          repeated(QStringLiteral("<td>x</td>"), 100'000) +
                                          QStringLiteral("</tr></table>")
                                   << repeated(QStringLiteral("x · "), 99'999) + QStringLiteral("x ·");
    QTest::newRow("100,000 paragraphs") << repeated(QStringLiteral("<p>a</p>"), 100'000)
                                        << repeated(QStringLiteral("a\n"), 99'999) + QStringLiteral("a");
}

void TestHtmlText::largeCopy() {
    QFETCH(QString, html);
    QFETCH(QString, text);
    // Russian makes the phrase patterns run over these texts as well. None of them holds a phrase
    // to translate, so the expected text is still the plain layout.
    const QString plain = HtmlText::plainText(html, QStringLiteral("ru"));
    // The whole text first: a mismatch in megabytes prints nothing useful.
    QCOMPARE(plain.size(), text.size());
    QVERIFY(plain == text);
}

void TestHtmlText::parserErrorsStaySilent() {
    // libxml2 writes its complaints to stderr unless told not to.
    QTemporaryFile capture;
    // A QTemporaryFile has neither a file nor a handle until it is opened, and dup2 below needs
    // the handle.
    QVERIFY(capture.open());
    // Anything still buffered belongs to the real stderr and must leave before the descriptor is
    // switched, or it would land in the capture file.
    std::fflush(stderr);
    // dup2 closes the descriptor it replaces. This second one keeps the original stderr reachable
    // so that it can be put back.
    const int saved = ::dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    QVERIFY(::dup2(capture.handle(), STDERR_FILENO) >= 0);
    // No check may stand between this call and the restoring dup2: a failing QVERIFY returns from
    // the function and would leave stderr pointing at the file.
    const QString text = HtmlText::plainText(QStringLiteral("<p>a</div>&bogus;<b<c>") + nul +
                                                 QStringLiteral("<table><td>x</tr></p></body></html>"),
                                             QStringLiteral("en"));
    // Flushed while stderr still points at the file, so that a buffered complaint is captured and
    // cannot slip out after the switch.
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    QCOMPARE(text, QStringLiteral("a&bogus;x ·"));
    // Opened anew by name to read from the start. The capture's own handle shares its file offset
    // with the duplicate used as stderr, so it would stand behind anything written.
    QFile written(capture.fileName());
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray());
}

// Only text is handled, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
