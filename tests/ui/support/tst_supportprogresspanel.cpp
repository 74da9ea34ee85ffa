// The support progress panel against a loopback core API: when it asks,
// what it shows for each answer, and which answers it drops.

#include "support/LoopbackApiRig.h"
#include "support/TestAnswers.h"
#include "ui/support/SupportClient.h"
#include "ui/support/SupportProgressPanel.h"
#include "ui/support/SupportProgressText.h"
#include "ui/widgets/Heading.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using test::RoutedApiServer;

namespace {

// Routes and request counts both use this path, so the tests follow the client if its path
// changes.
const QString path = SupportClient::customerProgressPath();
const QString unavailable = QStringLiteral("Progress is temporarily unavailable; retrying shortly.");

// Only the status and body are set here. Tests that need a held reply or a false length change the
// returned copy.
RoutedApiServer::Answer answer(const QByteArray &json, int status = 200) {
    return RoutedApiServer::Answer{status, {}, json};
}

// Builds a reply with one case holding one refund. The case status stays "handling", so the item
// line always reads "In review", while status sets the refund's own text. The amount is in minor
// units: "USD" with 1999 stands for 19.99. The arguments go into the JSON unescaped, so pass plain
// words only.
QByteArray oneRefund(const char *currency, qint64 amountMinor, const char *status = "approved") {
    return QStringLiteral(R"({"items": [{"id": "case-0001-abcdef", "status": "handling",
        "updatedAt": "2026-12-19T10:30:00Z", "financial": [{"id": "f-1", "type": "refund",
        "currency": "%1", "amountMinor": %2, "status": "%3"}]}]})")
        .arg(QLatin1StringView(currency))
        .arg(amountMinor)
        .arg(QLatin1StringView(status))
        .toUtf8();
}

// Non-breaking spaces read as spaces, so expectations stay legible.
QString plain(QString text) {
    // Locale data can put U+00A0 between Russian digit groups and U+202F before AM or PM. Without
    // the swap, lines that look equal would fail to compare.
    return text.replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
}

} // namespace

// Each test routes an answer, calls start(), waits for the panel's labels to change and then
// compares their text. Labels are found by object name, so renaming one in the panel breaks these
// lookups.
class SupportProgressPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before every test function and again for each data row, so no request
    // count, route or period carries over.
    void init() {
        m_rig = std::make_unique<test::LoopbackApiRig>();
        QVERIFY(m_rig->listening);
        m_window = std::make_unique<QWidget>();
        // The window is the panel's parent and deletes it, so m_panel is only a borrowed pointer.
        m_panel = new SupportProgressPanel(*m_rig->api, *m_rig->language, m_window.get());
        m_window->show();
    }

    void cleanup() {
        // The window goes first, taking the panel with it, because the panel was built on the
        // rig's api and language objects.
        m_window.reset();
        m_panel = nullptr;
        m_rig.reset();
    }

    // The digits after the point come from the currency: 1999 is 19.99 in USD, 12345 is 12.345 in
    // KWD, and 3500 stays 3,500 in JPY.
    void amountsUseTheCurrencysOwnDigits_data() {
        QTest::addColumn<QByteArray>("currency");
        QTest::addColumn<qint64>("amountMinor");
        QTest::addColumn<QString>("amount");
        // A bare literal is streamed as a QString, so the currency has to be wrapped to match its
        // QByteArray column, and the number likewise as qint64.
        QTest::newRow("USD") << QByteArray("USD") << qint64(1999) << "USD 19.99";
        QTest::newRow("JPY has no fraction digits") << QByteArray("JPY") << qint64(3500) << "JPY 3,500";
        QTest::newRow("KWD has three") << QByteArray("KWD") << qint64(12345) << "KWD 12.345";
        QTest::newRow("lower-case code") << QByteArray("jpy") << qint64(3500) << "JPY 3,500";
        // An unknown code still gets a line: the code as sent, with two fraction digits.
        QTest::newRow("a code the formatter refuses")
            << QByteArray("POINTS") << qint64(1999) << "POINTS 19.99";
    }

    void amountsUseTheCurrencysOwnDigits() {
        QFETCH(QByteArray, currency);
        QFETCH(qint64, amountMinor);
        QFETCH(QString, amount);
        const QByteArray body = oneRefund(currency.constData(), amountMinor);
        // The body is captured by value because the handler runs later, from the event loop.
        m_rig->server->route(path, [body](const auto &) { return answer(body); });
        start();
        // The answer arrives through the event loop, so the first check has to poll. Once it
        // passes, the panel is filled and plain compares are enough.
        QTRY_COMPARE(lines("supportProgressFinancial"),
                     QStringList{QStringLiteral("Refund · ") + amount +
                                 QStringLiteral(" · Execution being verified")});
        // The id is cut to its first eight characters: "case-0001-abcdef" becomes "case-000". The
        // hour stays 10:30 because main() sets the zone to UTC.
        QCOMPARE(lines("supportProgressItem"),
                 QStringList{QStringLiteral("#case-000 · In review · Dec 19, 2026 · 10:30 AM")});
        QVERIFY(m_panel->isVisibleTo(m_window.get()));
        QCOMPARE(lines("supportProgressHeading"), QStringList{QStringLiteral("My support progress")});
        QVERIFY(Heading::isMarked(label("supportProgressHeading")));
        QCOMPARE(m_panel->accessibleName(), QStringLiteral("My support progress"));
        QVERIFY(!label("supportProgressError")->isVisibleTo(m_window.get()));
    }

    void otherFinancialRequestsAndOutsideText() {
        m_rig->server->route(path, [](const auto &) {
            // The id is exactly eight characters long, so its markup reaches the label whole. The
            // unlisted type and case status fall back to "Financial request" and "Contact
            // support".
            return answer(R"({"items": [{"id": "<b>x</b>", "status": "<i>new</i>", "updatedAt": "soon",
                "financial": [{"id": "f-1", "type": "chargeback", "currency": "EUR", "amountMinor": 250,
                               "status": "rejected"}]}]})");
        });
        start();
        QTRY_COMPARE(lines("supportProgressFinancial"),
                     QStringList{QStringLiteral("Financial request · EUR 2.50 · Request declined")});
        // Markup from the server stays characters; an unreadable time is shown as sent.
        QCOMPARE(lines("supportProgressItem"),
                 QStringList{QStringLiteral("#<b>x</b> · Contact support · soon")});
        // A QLabel defaults to guessing the format and would render text that looks like HTML, so
        // each label in the panel must be set to plain text.
        for (QLabel *line : m_panel->findChildren<QLabel *>())
            QCOMPARE(line->textFormat(), Qt::PlainText);
        for (QLabel *line : m_panel->findChildren<QLabel *>(QStringLiteral("supportProgressItem")))
            QCOMPARE(line->accessibleName(), line->text());
    }

    void aServerWithoutTheFeatureShowsNothing() {
        m_rig->server->route(path, [](const auto &) { return answer(R"({"error": "NOT_FOUND"})", 404); });
        // Nothing visible changes on a 404, so the signal is the only sign that the answer was
        // handled. Without this wait the checks below would pass before any reply came. The spy
        // must exist before start().
        QSignalSpy answered(m_panel, &SupportProgressPanel::answered);
        start();
        QTRY_COMPARE(answered.size(), 1);
        QVERIFY(!m_panel->failed());
        QVERIFY(!m_panel->isVisibleTo(m_window.get()));
    }

    void aFailureShowsTheNoteUntilAnAnswerClearsIt() {
        int status = 500;
        // The status is captured by reference, so the test can turn the failure into a success
        // without a new route.
        m_rig->server->route(path,
                             [&status](const auto &) { return answer(oneRefund("USD", 1999), status); });
        // A short period brings the retry within the polling time of the check below.
        m_panel->setPeriod(std::chrono::milliseconds(30));
        start();
        QTRY_VERIFY(m_panel->failed());
        QVERIFY(m_panel->isVisibleTo(m_window.get()));
        QVERIFY(label("supportProgressError")->isVisibleTo(m_window.get()));
        QCOMPARE(label("supportProgressError")->text(), unavailable);
        QCOMPARE(lines("supportProgressHeading"), QStringList{QStringLiteral("My support progress")});
        // The 500 reply carries a readable list, so this shows that the status decides and the
        // body is not used.
        QVERIFY(lines("supportProgressItem").isEmpty());

        // The timer retries by itself.
        status = 200;
        QTRY_COMPARE(lines("supportProgressItem").size(), 1);
        QVERIFY(!m_panel->failed());
        QVERIFY(!label("supportProgressError")->isVisibleTo(m_window.get()));
    }

    void aTransportFailureShowsTheNote() {
        m_rig->server->route(path, [](const auto &) {
            RoutedApiServer::Answer broken = answer(oneRefund("USD", 1999));
            // The status is 200 and the JSON is valid, but the header promises more bytes than the
            // body has. The failure can therefore only come from the broken transfer.
            broken.declaredLength = 4096;
            return broken;
        });
        start();
        QTRY_VERIFY(m_panel->failed());
        QVERIFY(label("supportProgressError")->isVisibleTo(m_window.get()));
    }

    void aNewLiveEventStartsOverWithAnEmptyList() {
        m_rig->server->route(path, [](const auto &) { return answer(oneRefund("USD", 1999)); });
        start();
        QTRY_COMPARE(m_panel->items().size(), 1);
        m_rig->server->route(path, [](const auto &) {
            RoutedApiServer::Answer later = answer(oneRefund("USD", 2500, "succeeded"));
            // Holding the second answer keeps the panel in the state between the event and its
            // reply, where the list must be empty.
            later.held = true;
            return later;
        });
        m_panel->setLatestLiveEventId(QStringLiteral("evt-2"));
        // Emptied at once, before the new answer arrives.
        QVERIFY(m_panel->items().isEmpty());
        QVERIFY(lines("supportProgressItem").isEmpty());
        // The event loop has not run since the event was set, so the server still counts only the
        // first request.
        QCOMPARE(m_rig->server->requestsTo(path), 1);
        // The second request must have reached the server before releaseHeld(), or there would be
        // nothing to release.
        QTRY_COMPARE(m_rig->server->requestsTo(path), 2);
        QCOMPARE(m_rig->server->releaseHeld(), 1);
        QTRY_COMPARE(lines("supportProgressFinancial"),
                     QStringList{QStringLiteral("Refund · USD 25.00 · Execution confirmed")});
        // The same event id again changes nothing.
        m_panel->setLatestLiveEventId(QStringLiteral("evt-2"));
        // A new event empties the list inside the call itself, so an immediate check is enough to
        // show that the repeated id was ignored.
        QCOMPARE(m_panel->items().size(), 1);
    }

    void anAnswerFromBeforeALiveEventIsDropped() {
        int calls = 0;
        m_rig->server->route(path, [&calls](const auto &) {
            // The first call raises calls to 1 and gives a held "requested"; the second raises it
            // to 2 and gives "succeeded" at once. The counter is raised while the body is built,
            // so the held flag has to be set afterwards.
            RoutedApiServer::Answer reply =
                answer(oneRefund("USD", 1999, ++calls == 1 ? "requested" : "succeeded"));
            reply.held = calls == 1;
            return reply;
        });
        start();
        // The first request must be at the server before the event, so that it is the one held.
        QTRY_COMPARE(m_rig->server->requestsTo(path), 1);
        m_panel->setLatestLiveEventId(QStringLiteral("evt-2"));
        QTRY_COMPARE(lines("supportProgressFinancial"),
                     QStringList{QStringLiteral("Refund · USD 19.99 · Execution confirmed")});
        // The answer to the question asked before the event comes last.
        QCOMPARE(m_rig->server->releaseHeld(), 1);
        // That nothing happens cannot be polled for, so a fixed wait gives the late answer time to
        // arrive. If it were accepted, the line would change to "In review".
        QTest::qWait(150);
        QCOMPARE(lines("supportProgressFinancial"),
                 QStringList{QStringLiteral("Refund · USD 19.99 · Execution confirmed")});
    }

    void aSlowAnswerIsNotOvertakenByTheNextTick() {
        m_rig->server->route(path, [](const auto &) {
            RoutedApiServer::Answer slow = answer(oneRefund("USD", 1999));
            slow.held = true;
            return slow;
        });
        m_panel->setPeriod(std::chrono::milliseconds(20));
        start();
        QTRY_COMPARE(m_rig->server->requestsTo(path), 1);
        // At 20 ms a tick, this wait spans about seven ticks, and none of them may send a request
        // while the first is still open.
        QTest::qWait(150);
        QCOMPARE(m_rig->server->requestsTo(path), 1);
        // Once it is in, the rhythm goes on.
        QCOMPARE(m_rig->server->releaseHeld(), 1);
        // The count is a lower bound because the timer keeps running. Later answers are held too,
        // so the item below comes from the one released.
        QTRY_VERIFY(m_rig->server->requestsTo(path) >= 2);
        QTRY_COMPARE(m_panel->items().size(), 1);
    }

    void noRequestWhileInactiveOrSignedOut() {
        m_rig->server->route(path, [](const auto &) { return answer(oneRefund("USD", 1999)); });
        m_panel->setPeriod(std::chrono::milliseconds(20));
        // Requests need both an active panel and an account. This half has no account, and a live
        // event must not start one either; the next half has an account but is inactive.
        m_panel->setActive(true);
        m_panel->setLatestLiveEventId(QStringLiteral("evt-1"));
        QTest::qWait(100);
        QCOMPARE(m_panel->requestsStarted(), 0);
        m_panel->setActive(false);
        m_panel->setAccountKey(QStringLiteral("acct-1"));
        QTest::qWait(100);
        QCOMPARE(m_panel->requestsStarted(), 0);
        QCOMPARE(m_rig->server->requestsTo(path), 0);

        m_panel->setActive(true);
        // The first request starts inside setActive() rather than one period later, so no wait is
        // needed.
        QCOMPARE(m_panel->requestsStarted(), 1);
        QTRY_VERIFY(m_rig->server->requestsTo(path) >= 3);
        // Leaving stops the rhythm and empties the panel.
        m_panel->setActive(false);
        QVERIFY(m_panel->items().isEmpty());
        QVERIFY(!m_panel->isVisibleTo(m_window.get()));
        // The number of ticks so far varies, so the test records the count and checks that it
        // stays the same.
        const int asked = m_panel->requestsStarted();
        QTest::qWait(100);
        QCOMPARE(m_panel->requestsStarted(), asked);
        // Signing out stops it as well.
        m_panel->setActive(true);
        m_panel->setAccountKey(std::nullopt);
        const int signedOut = m_panel->requestsStarted();
        QTest::qWait(100);
        QCOMPARE(m_panel->requestsStarted(), signedOut);
    }

    void anAnswerForAnotherAccountOrSessionIsDropped_data() {
        QTest::addColumn<bool>("switchAccount");
        QTest::newRow("account changed") << true;
        QTest::newRow("session generation moved") << false;
    }

    void anAnswerForAnotherAccountOrSessionIsDropped() {
        QFETCH(bool, switchAccount);
        m_rig->server->route(path, [](const auto &) {
            RoutedApiServer::Answer held = answer(oneRefund("USD", 1999));
            held.held = true;
            return held;
        });
        start();
        QTRY_COMPARE(m_rig->server->requestsTo(path), 1);
        // The new account's own question finds no progress feature.
        m_rig->server->route(path, [](const auto &) { return answer("{}", 404); });
        if (switchAccount) {
            m_panel->setAccountKey(QStringLiteral("acct-2"));
            // The new account must have asked before the old answer is released, so that the old
            // one arrives last.
            QTRY_COMPARE(m_rig->server->requestsTo(path), 2);
        } else {
            // The panel itself is told nothing here; the moved generation alone must make the held
            // answer stale.
            m_rig->api->advanceSessionGeneration();
        }
        QCOMPARE(m_rig->server->releaseHeld(), 1);
        QTest::qWait(150);
        QVERIFY(m_panel->items().isEmpty());
        QVERIFY(!m_panel->failed());
        QVERIFY(lines("supportProgressItem").isEmpty());
    }

    // One table serves both case and refund statuses. An approved refund is not yet shown as done:
    // only "succeeded" and "manual_verified" read as confirmed.
    void statusTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        const char *inReview[] = {"open",      "handling",   "waiting_internal", "reopened",
                                  "requested", "needs_info", "approval"};
        for (const char *status : inReview)
            QTest::addRow("%s", status) << "en" << status << "In review";
        QTest::newRow("waiting_customer") << "en"
                                          << "waiting_customer"
                                          << "Information requested";
        for (const char *status : {"approved", "processing", "unknown", "manual_pending"})
            QTest::addRow("%s", status) << "en" << status << "Execution being verified";
        for (const char *status : {"succeeded", "manual_verified"})
            QTest::addRow("%s", status) << "en" << status << "Execution confirmed";
        for (const char *status : {"resolved", "closed"})
            QTest::addRow("%s", status) << "en" << status << "Resolved / closed";
        QTest::newRow("withdrawn") << "en"
                                   << "withdrawn"
                                   << "Withdrawn";
        QTest::newRow("rejected") << "en"
                                  << "rejected"
                                  << "Request declined";
        QTest::newRow("unlisted") << "en"
                                  << "escalated"
                                  << "Contact support";
        // Statuses are matched exactly, so "Open" counts as unlisted although "open" is known.
        QTest::newRow("case matters") << "en"
                                      << "Open"
                                      << "Contact support";
        QTest::newRow("empty") << "en"
                               << ""
                               << "Contact support";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "waiting_customer"
                               << "需要补充信息";
        QTest::newRow("zh-TW reads Simplified") << "zh-TW"
                                                << "succeeded"
                                                << "已确认执行";
        QTest::newRow("ru") << "ru"
                            << "rejected"
                            << "Запрос отклонён";
        QTest::newRow("es reads English") << "es"
                                          << "withdrawn"
                                          << "Withdrawn";
    }

    void statusTexts() {
        QFETCH(QString, language);
        QFETCH(QString, status);
        QFETCH(QString, text);
        QCOMPARE(SupportProgressText::statusText(language, status), text);
    }

    void theLinesFollowTheInterfaceLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("financialPrefix");
        QTest::newRow("zh-CN") << "zh-CN"
                               << "我的客服进度"
                               << "退款 · ";
        QTest::newRow("ru") << "ru"
                            << "Ход моих обращений"
                            << "Возврат средств · ";
    }

    void theLinesFollowTheInterfaceLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, heading);
        QFETCH(QString, financialPrefix);
        m_rig->server->route(path, [](const auto &) { return answer(oneRefund("JPY", 3500, "rejected")); });
        start();
        QTRY_COMPARE(m_panel->items().size(), 1);
        // The language changes after the list has loaded, and the labels are read straight away,
        // so the panel must rewrite its lines within the change from the items it holds.
        m_rig->language->change(language);
        QCOMPARE(lines("supportProgressHeading"), QStringList{heading});
        // With no such label, value(0) gives an empty string, so the checks below fail with a
        // message instead of reading past the list.
        const QString financial = lines("supportProgressFinancial").value(0);
        QVERIFY2(financial.startsWith(financialPrefix), qPrintable(financial));
        QVERIFY2(financial.endsWith(SupportProgressText::statusText(language, QStringLiteral("rejected"))),
                 qPrintable(financial));
        // Chinese groups the digits with a comma; Russian uses a no-break space, which lines() has
        // already turned into a plain one.
        QVERIFY2(financial.contains(QLatin1String("3,500")) || financial.contains(QLatin1String("3 500")),
                 qPrintable(financial));
    }

private:
    // Signs in and activates the panel, which sends the first request. Routes must be set before
    // this call.
    void start() {
        m_panel->setAccountKey(QStringLiteral("acct-1"));
        m_panel->setActive(true);
    }

    // Gives null when no label has the name, so callers use it only for labels the panel is
    // expected to have.
    QLabel *label(const char *name) const { return m_panel->findChild<QLabel *>(QString::fromLatin1(name)); }

    // Hidden labels are included, so an empty result means that no such label exists, not just
    // that none is visible.
    QStringList lines(const char *name) const {
        QStringList texts;
        for (QLabel *line : m_panel->findChildren<QLabel *>(QString::fromLatin1(name)))
            texts.append(plain(line->text()));
        return texts;
    }

    // Members are destroyed in reverse order, so the window still goes before the rig if cleanup()
    // has not run.
    std::unique_ptr<test::LoopbackApiRig> m_rig;
    std::unique_ptr<QWidget> m_window;
    SupportProgressPanel *m_panel = nullptr;
};

int main(int argc, char **argv) {
    // Local times are the device's own: the test's device is in UTC.
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    SupportProgressPanelTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_supportprogresspanel.moc"
