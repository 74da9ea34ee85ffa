// The translations of shown messages against a loopback core API that
// translates as the stand-in services do ("[ja] " and the text) unless the
// test scripts another answer or holds it back: one request per message, text
// and target, what a refused or wrong answer shows, the targets' own results,
// and the answers that come too late to count.

#include "support/LoopbackApiRig.h"
#include "support/TestAnswers.h"
#include "ui/chat/MessageTranslations.h"
#include "ui/net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace quolm;
using namespace quolm::ui;
using test::RoutedApiServer;
using Shown = MessageTranslations::Display;

namespace quolm::ui {

// QCOMPARE finds this overload by argument-dependent lookup, so it has to live in the namespace of
// MessageTranslations. Qt Test frees the result with delete[], which is why it comes from qstrdup.
char *toString(const MessageTranslations::Display &shown) {
    // The text goes through compact JSON so that line breaks, tabs and quotes show up as escapes
    // in a failure message. The arg() overload with several strings fills the places in one pass,
    // so a "%1" inside a message text is not replaced again.
    const QString text =
        QStringLiteral("{text %1, translated %2, language %3, offersToggle %4, toggleEnabled %5, "
                       "toggleKey %6, busy %7, failed %8}")
            .arg(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("t"), shown.text}})
                                       .toJson(QJsonDocument::Compact)),
                 QVariant(shown.translated).toString(), shown.language,
                 QVariant(shown.offersToggle).toString(), QVariant(shown.toggleEnabled).toString(),
                 shown.toggleKey, QVariant(shown.busy).toString(), QVariant(shown.failed).toString());
    return qstrdup(text.toUtf8().constData());
}

} // namespace quolm::ui

namespace {

// Shared by the tests below; the rig's shown() and toggle() use this message id unless a test
// calls the translations directly.
const QString translatePath = QStringLiteral("/api/v1/messages/translate");
const QString accountKey = QStringLiteral("7");
const QString messageId = QStringLiteral("10400");
const QString hello = QStringLiteral("hello");

// For "ja" and "hello" this gives "[ja] hello", so a translation shows at a glance which language
// and which source text it came from.
QString standIn(const QString &code, const QString &text) {
    return QLatin1Char('[') + code + QStringLiteral("] ") + text;
}

// The message as written, with the toggle offering a translation. After a failure the same state
// returns with the failed flag set and the toggle still enabled, so the customer can retry. Fields
// not named keep the defaults of Display.
Shown original(const QString &text, bool failed = false) {
    return {.text = text,
            .offersToggle = true,
            .toggleEnabled = true,
            .toggleKey = QStringLiteral("translation.translate"),
            .failed = failed};
}

// The translation on show; the toggle now offers the way back to the original.
Shown translated(const QString &code, const QString &text) {
    return {.text = standIn(code, text),
            .translated = true,
            .language = code,
            .offersToggle = true,
            .toggleEnabled = true,
            .toggleKey = QStringLiteral("translation.original")};
}

// While a request runs, the original text stays on show. toggleEnabled is not set here, unlike in
// the two states above.
Shown translating(const QString &text) {
    return {.text = text,
            .offersToggle = true,
            .toggleKey = QStringLiteral("translation.translating"),
            .busy = true};
}

// The translations of one signed-in customer on a loopback core API whose
// translate route answers as the stand-in services do, unless the test
// scripts the answer or holds it back until it releases it.
struct Rig : test::LoopbackApiRig {
    std::optional<RoutedApiServer::Answer> scripted;
    // Read when a request arrives. Setting it back to false affects later requests, while answers
    // already held wait for releaseHeld().
    bool hold = false;
    // A pointer, so that a test can destroy the translations while a request is still running. As
    // a member of the derived struct it is destroyed before the base's API client that it was
    // built on.
    std::unique_ptr<MessageTranslations> translations;

    explicit Rig(const QString &target = QStringLiteral("ja")) {
        // Captures this and reads scripted and hold afresh for each request, so tests can change
        // them between presses. The rig must stay where it was built, as the route keeps its
        // address.
        server->route(translatePath, [this](const RoutedApiServer::Request &request) {
            RoutedApiServer::Answer answer = scripted ? *scripted : standInAnswer(request);
            answer.held = hold;
            return answer;
        });
        translations = std::make_unique<MessageTranslations>(*api);
        // Key and target are set before any test can attach a spy, so the signals of this setup
        // are not counted.
        translations->setAccountKey(accountKey);
        translations->setTarget(target);
    }

    // Echoes the language and text found in the request body. A translation that shows as expected
    // therefore also proves that the right text and target were sent.
    static RoutedApiServer::Answer standInAnswer(const RoutedApiServer::Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        const QString code = body.value(QStringLiteral("targetLanguage")).toString();
        return test::jsonAnswer(200, {{QStringLiteral("translatedText"),
                                       standIn(code, body.value(QStringLiteral("text")).toString())},
                                      {QStringLiteral("targetLanguage"), code}});
    }

    // Counts requests that have reached the server, which happens some time after toggle(). Tests
    // that hold an answer therefore poll this number before they go on.
    int requests() const { return server->requestsTo(translatePath); }
    Shown shown(const QString &text = hello) const { return translations->display(messageId, text); }
    void toggle(const QString &text = hello) { translations->toggle(messageId, text); }

    // No request of the client is still on its way: every answer has reached
    // the code that waited for it (the reply goes only once that code ran).
    bool idle() const { return api->http().findChildren<QNetworkReply *>().isEmpty(); }
    // Lets every answer arrive, then gives whatever an answer might still
    // set off a moment to show.
    [[nodiscard]] bool settle() const {
        // Gives up after five seconds and returns false. A held answer keeps its reply open, so
        // release it before calling this, or the wait runs into the limit.
        if (!QTest::qWaitFor([this] { return idle(); }, 5000))
            return false;
        // Also catches what should not happen, such as a second request, before the test counts.
        QTest::qWait(20);
        return true;
    }
};

} // namespace

class TestMessageTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestCarriesTheTextAsStored_data();
    void requestCarriesTheTextAsStored();
    void translateOriginalTranslateAsksOnce();
    void failedAnswerShowsFailedAndRetryAsksAgain_data();
    void failedAnswerShowsFailedAndRetryAsksAgain();
    void failsWithoutAnAnswer_data();
    void failsWithoutAnAnswer();
    void eachTargetKeepsItsOwnResult();
    void targetsAskSideBySide();
    void noAccountKeyAsksNothing();
    void secondToggleWhileBusyAsksNothing();
    void lateAnswerIsDropped_data();
    void lateAnswerIsDropped();
    void answerOfAnEarlierVisitIsNotTheCurrentOne_data();
    void answerOfAnEarlierVisitIsNotTheCurrentOne();
    void answerAfterTheObjectIsGoneIsDropped();
    void blankTextOffersNoToggle_data();
    void blankTextOffersNoToggle();
    void identityTakesAccountIdAndText();
    void resetSignalsEveryDisplayMayHaveChanged();
};

// The texts must come through untouched: nothing trimmed, quotes and backslashes escaped in the
// JSON, and a character outside the basic plane, two UTF-16 units in QString, kept whole.
void TestMessageTranslations::requestCarriesTheTextAsStored_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("ja") << hello;
    QTest::newRow("spaces and line breaks around it")
        << QStringLiteral("zh-TW") << QStringLiteral("  two words \n\t");
    QTest::newRow("markup and quotes")
        << QStringLiteral("es") << QStringLiteral("<b>\"bold\"</b> \\ \u00e9\U0001F3AE");
}

void TestMessageTranslations::requestCarriesTheTextAsStored() {
    QFETCH(QString, target);
    QFETCH(QString, text);
    Rig rig(target);
    QVERIFY(rig.listening);
    rig.toggle(text);
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 1);
    // Looks at what the server received, not at what the client meant to send.
    const RoutedApiServer::Request request = rig.server->lastRequestTo(translatePath);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), std::optional<QByteArray>("application/json"));
    QCOMPARE(request.header("Authorization"), std::optional<QByteArray>("Bearer token"));
    const QJsonObject expected{{QStringLiteral("text"), text}, {QStringLiteral("targetLanguage"), target}};
    // Compared as parsed objects, so the order of the fields does not matter, but an additional
    // field would fail the test.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(), expected);
    // The translation shows as the service wrote it, spaces and all.
    QCOMPARE(rig.shown(text), translated(target, text));
}

// One request serves the whole cycle. The signal count adds up as follows: one when the request
// starts, one when its answer arrives, and one for each of the two presses that hide and show the
// stored result, four in all.
void TestMessageTranslations::translateOriginalTranslateAsksOnce() {
    Rig rig;
    QSignalSpy changed(rig.translations.get(), &MessageTranslations::changed);
    QCOMPARE(rig.shown(), original(hello));

    rig.toggle();
    QCOMPARE(rig.shown(), translating(hello));
    QCOMPARE(changed.count(), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    QCOMPARE(changed.count(), 2);

    rig.toggle();
    QCOMPARE(rig.shown(), original(hello));
    rig.toggle();
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(changed.count(), 4);
    // Each signal names the message it concerns, so a list can refresh that one entry.
    for (const QList<QVariant> &signal : changed)
        QCOMPARE(signal.at(0).toString(), messageId);
}

// An answer counts when it has a success status, arrives whole, and is a JSON object with a
// non-blank text as translation and exactly the requested language. Each row breaks one of these
// conditions and must end in the same failed state.
void TestMessageTranslations::failedAnswerShowsFailedAndRetryAsksAgain_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cutShort");
    // Simplified Chinese is no substitute for Traditional: the whole code has to match, not just
    // "zh".
    QTest::newRow("zh-TW answered in zh-CN")
        << QStringLiteral("zh-TW") << 200
        << QByteArray(R"({"translatedText":"[zh-CN] hello","targetLanguage":"zh-CN"})") << false;
    // The comparison is case-sensitive, so "JA" does not answer a request for "ja".
    QTest::newRow("language in other letters")
        << QStringLiteral("ja") << 200
        << QByteArray(R"({"translatedText":"[ja] hello","targetLanguage":"JA"})") << false;
    QTest::newRow("no language") << QStringLiteral("ja") << 200
                                 << QByteArray(R"({"translatedText":"[ja] hello"})") << false;
    QTest::newRow("language not a text")
        << QStringLiteral("ja") << 200
        << QByteArray(R"({"translatedText":"[ja] hello","targetLanguage":["ja"]})") << false;
    QTest::newRow("blank translation")
        << QStringLiteral("ja") << 200 << QByteArray(R"({"translatedText":" \n\t ","targetLanguage":"ja"})")
        << false;
    QTest::newRow("empty translation")
        << QStringLiteral("ja") << 200 << QByteArray(R"({"translatedText":"","targetLanguage":"ja"})")
        << false;
    QTest::newRow("translation not a text")
        << QStringLiteral("ja") << 200 << QByteArray(R"({"translatedText":42,"targetLanguage":"ja"})")
        << false;
    QTest::newRow("no translation") << QStringLiteral("ja") << 200 << QByteArray(R"({"targetLanguage":"ja"})")
                                    << false;
    QTest::newRow("not JSON") << QStringLiteral("ja") << 200 << QByteArray("<html>[ja] hello</html>")
                              << false;
    QTest::newRow("a JSON list") << QStringLiteral("ja") << 200 << QByteArray(R"(["[ja] hello","ja"])")
                                 << false;
    // The body alone would be accepted; the status makes it a failure.
    QTest::newRow("server error with a translation")
        << QStringLiteral("ja") << 500
        << QByteArray(R"({"translatedText":"[ja] hello","targetLanguage":"ja"})") << false;
    QTest::newRow("refused") << QStringLiteral("ja") << 429 << QByteArray(R"({"error":"RATE_LIMITED"})")
                             << false;
    // The body is complete, valid JSON, so the missing bytes are the sole sign that the answer was
    // cut off.
    QTest::newRow("connection closed mid-answer")
        << QStringLiteral("ja") << 200
        << QByteArray(R"({"translatedText":"[ja] hello","targetLanguage":"ja"})") << true;
}

void TestMessageTranslations::failedAnswerShowsFailedAndRetryAsksAgain() {
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, cutShort);
    Rig rig(target);
    RoutedApiServer::Answer answer{status, {}, body};
    // Announces 100 bytes more than are sent, so the connection ends before the client has what it
    // was promised.
    if (cutShort)
        answer.declaredLength = body.size() + 100;
    rig.scripted = answer;

    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 1);
    // The original text stays, marked as failed, and nothing of the rejected answer is shown.
    QCOMPARE(rig.shown(), original(hello, true));

    // Pressing again asks again; the note goes once the request starts.
    rig.scripted.reset();
    // Holding the second answer keeps the busy state in place long enough to see that the failed
    // mark is gone.
    rig.hold = true;
    rig.toggle();
    QCOMPARE(rig.shown(), translating(hello));
    // releaseHeld() below must find exactly one held answer, so wait until the retry has arrived.
    QTRY_COMPARE(rig.requests(), 2);
    QCOMPARE(rig.server->releaseHeld(), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(target, hello));
}

void TestMessageTranslations::failsWithoutAnAnswer_data() {
    QTest::addColumn<bool>("clientCloses");
    QTest::newRow("no access token") << false;
    QTest::newRow("client closes while waiting") << true;
}

// Both rows end in the failed state without any answer from the server: in one the request never
// gets that far, in the other the client closes while it waits.
void TestMessageTranslations::failsWithoutAnAnswer() {
    QFETCH(bool, clientCloses);
    Rig rig;
    if (clientCloses) {
        rig.hold = true;
        rig.toggle();
        // Close only after the request has arrived; otherwise the expected count of 1 below would
        // depend on timing.
        QTRY_COMPARE(rig.requests(), 1);
        rig.api->http().close();
    } else {
        // The lambda is a coroutine and captures nothing, so the task it returns does not depend
        // on the lambda object staying alive.
        rig.api->setTokenProvider([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        rig.toggle();
    }
    // Polls for the state instead of calling settle(): one row has no request to wait for, and in
    // the other the held answer is never released.
    QTRY_COMPARE(rig.shown(), original(hello, true));
    QCOMPARE(rig.requests(), clientCloses ? 1 : 0);
}

// Results and the choice between original and translation are kept per target language. Switching
// the target neither asks for a translation nor discards one.
void TestMessageTranslations::eachTargetKeepsItsOwnResult() {
    Rig rig;
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));

    rig.translations->setTarget(QStringLiteral("es"));
    QCOMPARE(rig.shown(), original(hello));
    rig.translations->setTarget(QStringLiteral("ja"));
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    // Going to Spanish and back has sent nothing new: the Japanese result came from memory.
    QCOMPARE(rig.requests(), 1);

    // Spanish asks for itself; Japanese keeps its text and its choice to
    // show the original.
    rig.toggle();
    QCOMPARE(rig.shown(), original(hello));
    rig.translations->setTarget(QStringLiteral("es"));
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("es"), hello));
    QCOMPARE(rig.requests(), 2);
    rig.translations->setTarget(QStringLiteral("ja"));
    // Japanese was switched back to the original before the visit to Spanish, and that choice
    // still holds. The next press shows the stored text, so the count stays at 2.
    QCOMPARE(rig.shown(), original(hello));
    rig.toggle();
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 2);
}

// The busy state belongs to a message and target together, so a running Japanese request does not
// block a Korean one.
void TestMessageTranslations::targetsAskSideBySide() {
    Rig rig;
    rig.hold = true;
    rig.toggle();
    QTRY_COMPARE(rig.requests(), 1);
    rig.translations->setTarget(QStringLiteral("ko"));
    // Only the Japanese request runs: Korean can be asked for.
    QCOMPARE(rig.shown(), original(hello));
    rig.toggle();
    QCOMPARE(rig.shown(), translating(hello));
    QTRY_COMPARE(rig.requests(), 2);
    // Both answers arrive while Korean is the target. The Japanese one must be stored under its
    // own language, as the last check shows.
    QCOMPARE(rig.server->releaseHeld(), 2);
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("ko"), hello));
    rig.translations->setTarget(QStringLiteral("ja"));
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
}

void TestMessageTranslations::noAccountKeyAsksNothing() {
    Rig rig;
    rig.translations->setAccountKey(QString());
    // The toggle is still offered but disabled. Pressing it anyway changes nothing, so the rule
    // holds in toggle() and not just in what is displayed.
    Shown expected = original(hello);
    expected.toggleEnabled = false;
    QCOMPARE(rig.shown(), expected);
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.shown(), expected);

    // The same object works as soon as it has a key; the earlier press was not queued, so there is
    // one request.
    rig.translations->setAccountKey(accountKey);
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
}

void TestMessageTranslations::secondToggleWhileBusyAsksNothing() {
    Rig rig;
    rig.hold = true;
    rig.toggle();
    QTRY_COMPARE(rig.requests(), 1);
    // Presses during a request are ignored: they start nothing, are not remembered, and do not
    // change what the answer shows once it arrives.
    rig.toggle();
    rig.toggle();
    QCOMPARE(rig.shown(), translating(hello));
    // A plain wait, because settle() cannot succeed while the answer is held.
    QTest::qWait(20);
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.server->releaseHeld(), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
}

namespace {
// What happens between the request and its late answer. The data rows carry it as an int, which
// needs no metatype registration.
enum class Meanwhile { Clear, AccountChange, MessageLeft, MessageStays };
}

void TestMessageTranslations::lateAnswerIsDropped_data() {
    QTest::addColumn<int>("meanwhile");
    QTest::addColumn<bool>("applied");
    QTest::newRow("after clear") << int(Meanwhile::Clear) << false;
    QTest::newRow("after an account change") << int(Meanwhile::AccountChange) << false;
    QTest::newRow("after the message left") << int(Meanwhile::MessageLeft) << false;
    QTest::newRow("while the message stays") << int(Meanwhile::MessageStays) << true;
}

// An answer is applied if its message is still retained under the same account. After clear(), an
// account change or the message leaving the list, it must neither change the display nor emit
// changed.
void TestMessageTranslations::lateAnswerIsDropped() {
    QFETCH(int, meanwhile);
    QFETCH(bool, applied);
    Rig rig;
    const QString other = QStringLiteral("another message");
    rig.hold = true;
    rig.toggle();
    QTRY_COMPARE(rig.requests(), 1);

    switch (Meanwhile(meanwhile)) {
    case Meanwhile::Clear:
        rig.translations->clear();
        break;
    case Meanwhile::AccountChange:
        rig.translations->setAccountKey(QStringLiteral("8"));
        break;
    case Meanwhile::MessageLeft:
        // retain() gets the identities that are still on show. The message being translated is not
        // among them, so its pending request is forgotten.
        rig.translations->retain({MessageTranslations::identity(accountKey, QStringLiteral("1"), other)});
        break;
    case Meanwhile::MessageStays:
        // Here the message is listed beside another one, so its pending request lives on and the
        // answer applies.
        rig.translations->retain({MessageTranslations::identity(accountKey, messageId, hello),
                                  MessageTranslations::identity(accountKey, QStringLiteral("1"), other)});
        break;
    }
    // Attached after the interruption, so it counts just what the late answer sets off.
    QSignalSpy changed(rig.translations.get(), &MessageTranslations::changed);
    QCOMPARE(rig.server->releaseHeld(), 1);
    QVERIFY(rig.settle());
    if (applied) {
        QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
        QCOMPARE(changed.count(), 1);
        return;
    }
    // The display is back to the plain original: neither busy nor failed, since a dropped request
    // is no failure.
    QCOMPARE(rig.shown(), original(hello));
    QCOMPARE(changed.count(), 0);

    // Nothing waits on the dropped request: the next press asks afresh.
    rig.hold = false;
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
}

void TestMessageTranslations::answerOfAnEarlierVisitIsNotTheCurrentOne_data() {
    QTest::addColumn<bool>("conversationLeft");
    QTest::newRow("the conversation was left and opened again") << true;
    QTest::newRow("the message went out of the list and came back") << false;
}

// Two requests for the same message, text and target overlap, and the older one answers last.
// Message identity alone cannot tell them apart, so the older answer has to be recognised as
// belonging to an earlier visit.
void TestMessageTranslations::answerOfAnEarlierVisitIsNotTheCurrentOne() {
    QFETCH(bool, conversationLeft);
    Rig rig;
    // The first request's answer, a failure, is held back until the second
    // request has been answered.
    rig.scripted = RoutedApiServer::Answer{500, {}, "{}"};
    // The failure is held. If it were wrongly applied later, the display would turn to failed,
    // which makes the mix-up visible.
    rig.hold = true;
    rig.toggle();
    QTRY_COMPARE(rig.requests(), 1);
    if (conversationLeft)
        rig.translations->clear();
    else
        rig.translations->retain({});

    rig.scripted.reset();
    rig.hold = false;
    rig.toggle();
    // Polled, because the first request is still open and settle() would time out.
    QTRY_COMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    QCOMPARE(rig.requests(), 2);

    // Releases the old failure now that the second result is on show; nothing may change.
    QCOMPARE(rig.server->releaseHeld(), 1);
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    // The result is the second request's: hiding and showing it asks nothing.
    rig.toggle();
    QCOMPARE(rig.shown(), original(hello));
    rig.toggle();
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    QCOMPARE(rig.requests(), 2);
}

// The answer arrives after its receiver has been destroyed, so the code that resumes then must not
// touch the old object.
void TestMessageTranslations::answerAfterTheObjectIsGoneIsDropped() {
    Rig rig;
    rig.hold = true;
    rig.toggle();
    QTRY_COMPARE(rig.requests(), 1);
    // From here on shown() and toggle() of the rig would use a null pointer, so the rest of the
    // test works with its own object.
    rig.translations.reset();
    QCOMPARE(rig.server->releaseHeld(), 1);
    QVERIFY(rig.settle());

    // The client goes on serving the next translations.
    rig.hold = false;
    // Declared after the rig, so it is destroyed before the API client it refers to.
    MessageTranslations next(*rig.api);
    next.setAccountKey(accountKey);
    next.setTarget(QStringLiteral("ru"));
    next.toggle(messageId, hello);
    QVERIFY(rig.settle());
    QCOMPARE(next.display(messageId, hello), translated(QStringLiteral("ru"), hello));
}

// Blank goes by Unicode whitespace: the ideographic space common in East Asian text counts as well
// as spaces, tabs and line breaks.
void TestMessageTranslations::blankTextOffersNoToggle_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("spaces") << QStringLiteral("   ");
    QTest::newRow("line breaks and tabs") << QStringLiteral("\n\t \r\n");
    QTest::newRow("ideographic space") << QStringLiteral("\u3000");
}

void TestMessageTranslations::blankTextOffersNoToggle() {
    QFETCH(QString, text);
    Rig rig;
    // Nothing but the text is set, so no toggle is offered at all. This differs from a missing
    // account key, where the toggle shows but is disabled.
    const Shown expected{.text = text};
    QCOMPARE(rig.shown(text), expected);
    rig.toggle(text);
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.shown(text), expected);
}

void TestMessageTranslations::identityTakesAccountIdAndText() {
    // The identity is a compact JSON list, and its quoting keeps the parts apart. Message "1" with
    // text "23" and message "12" with text "3" would read the same if simply joined, but differ as
    // list entries.
    QCOMPARE(MessageTranslations::identity(accountKey, messageId, QStringLiteral("say \"hi\"")),
             QStringLiteral("[\"7\",\"10400\",\"say \\\"hi\\\"\"]"));

    Rig rig;
    rig.toggle();
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    // An edited text or another message with the same text starts without
    // a result.
    const QString edited = QStringLiteral("hello (edited)");
    QCOMPARE(rig.shown(edited), original(edited));
    // The id counts too: the same words in another message have no result yet.
    QCOMPARE(rig.translations->display(QStringLiteral("10401"), hello), original(hello));
    rig.toggle(edited);
    QVERIFY(rig.settle());
    QCOMPARE(rig.shown(edited), translated(QStringLiteral("ja"), edited));
    QCOMPARE(rig.shown(), translated(QStringLiteral("ja"), hello));
    // One request for each of the two texts; the second did not displace the first result.
    QCOMPARE(rig.requests(), 2);

    // Another account drops every result, also for coming back.
    rig.translations->setAccountKey(QStringLiteral("8"));
    // Results belong to the account they were made for. Going from 7 to 8 and back to 7 brings
    // none of them back.
    QCOMPARE(rig.shown(), original(hello));
    rig.translations->setAccountKey(accountKey);
    QCOMPARE(rig.shown(), original(hello));
    QCOMPARE(rig.shown(edited), original(edited));
}

// reset is emitted when the target or the account key really changes, and on clear(). Listeners
// then have to ask for each display again, as no single message is named.
void TestMessageTranslations::resetSignalsEveryDisplayMayHaveChanged() {
    Rig rig;
    QSignalSpy reset(rig.translations.get(), &MessageTranslations::reset);
    // The rig has already set both values, so setting them again must stay silent.
    rig.translations->setTarget(QStringLiteral("ja"));
    rig.translations->setAccountKey(accountKey);
    QCOMPARE(reset.count(), 0);
    // Not one of the interface languages: nothing to translate into.
    rig.translations->setTarget(QStringLiteral("de"));
    // An unsupported language leaves the earlier target in place instead of clearing it.
    QCOMPARE(rig.translations->target(), QStringLiteral("ja"));
    QCOMPARE(reset.count(), 0);

    rig.translations->setTarget(QStringLiteral("ms"));
    QCOMPARE(reset.count(), 1);
    rig.translations->setAccountKey(QStringLiteral("8"));
    QCOMPARE(reset.count(), 2);
    rig.translations->clear();
    // clear() signals although nothing has been translated in this test, and it leaves the target
    // and the account key as they were.
    QCOMPARE(reset.count(), 3);
    QCOMPARE(rig.translations->target(), QStringLiteral("ms"));
    QCOMPARE(rig.translations->accountKey(), QStringLiteral("8"));
}

QTEST_MAIN(TestMessageTranslations)
#include "tst_messagetranslations.moc"
