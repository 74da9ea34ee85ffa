// The stand-in translation: every answer mode, its delay and its control.

#include "ChatWorld.h"
#include "DemoData.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace quolm::test::chatworld;
using quolm::test::DevServerHarness;
using HttpAnswer = DevServerHarness::Answer;

// Each test function and data row runs in a world of its own: startWorld() before it and
// stopWorld() after it. The expected call counts rely on this, since they are absolute numbers.
class TstDevTranslate : public QObject, public quolm::test::ChatWorld {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(startWorld()); }
    void cleanup() { stopWorld(); }

    void translate_data();
    void translate();
    void translateDelayLetsOthersThrough();
    void translatorControlRefusals_data();
    void translatorControlRefusals();
};

// Each row gives the mode to switch to, the body posted as it stands, and the status and JSON
// expected back. The expected JSON leaves out "message", which translate() takes off before
// comparing.
void TstDevTranslate::translate_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");

    // The text is translated as sent, spaces and all.
    QTest::newRow("ok") << "ok" << QByteArray(R"({"text":" Hola, ¿listo? ","targetLanguage":"en"})") << 200
                        << QJsonObject{{"translatedText", QStringLiteral("[en]  Hola, ¿listo? ")},
                                       {"targetLanguage", "en"}};
    // One row for each further language code. For "ko" the body becomes
    // {"text":"GG","targetLanguage":"ko"} and the expected text "[ko] GG".
    for (const char *code : {"zh-CN", "zh-TW", "es", "ja", "ko", "ms", "ru"}) {
        QTest::addRow("ok %s", code)
            << "ok" << QStringLiteral(R"({"text":"GG","targetLanguage":"%1"})").arg(code).toUtf8() << 200
            << QJsonObject{{"translatedText", QStringLiteral("[%1] GG").arg(code)}, {"targetLanguage", code}};
    }
    // An empty string still counts as text: the answer is the prefix with its space and nothing
    // after it. Leaving the field out is refused instead, see "no text".
    QTest::newRow("empty text") << "ok" << QByteArray(R"({"text":"","targetLanguage":"ja"})") << 200
                                << QJsonObject{{"translatedText", "[ja] "}, {"targetLanguage", "ja"}};
    // The substitute depends on the language asked for: zh-TW gives zh-CN, en gives es and ru
    // gives en. The answer names the substitute in targetLanguage too, so the caller can notice
    // the mismatch.
    QTest::newRow("wrong language for zh-TW")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"zh-TW"})") << 200
        << QJsonObject{{"translatedText", "[zh-CN] GG"}, {"targetLanguage", "zh-CN"}};
    QTest::newRow("wrong language for en")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"en"})") << 200
        << QJsonObject{{"translatedText", "[es] GG"}, {"targetLanguage", "es"}};
    QTest::newRow("wrong language for ru")
        << "wrong-language" << QByteArray(R"({"text":"GG","targetLanguage":"ru"})") << 200
        << QJsonObject{{"translatedText", "[en] GG"}, {"targetLanguage", "en"}};
    // A success by its status and language, but the text is only three spaces.
    QTest::newRow("blank") << "blank" << QByteArray(R"({"text":"GG","targetLanguage":"ko"})") << 200
                           << QJsonObject{{"translatedText", "   "}, {"targetLanguage", "ko"}};
    QTest::newRow("fail") << "fail" << QByteArray(R"({"text":"GG","targetLanguage":"ms"})") << 500
                          << QJsonObject{{"error", "TRANSLATION_FAILED"}};
    QTest::newRow("unknown code") << "ok" << QByteArray(R"({"text":"GG","targetLanguage":"de"})") << 400
                                  << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    // Codes are matched with their case: "zh-cn" is refused although "zh-CN" is accepted.
    QTest::newRow("code in another case") << "ok" << QByteArray(R"({"text":"GG","targetLanguage":"zh-cn"})")
                                          << 400 << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    // A missing code gets the same error as an unknown one, while missing text is INVALID_REQUEST.
    QTest::newRow("no code") << "ok" << QByteArray(R"({"text":"GG"})") << 400
                             << QJsonObject{{"error", "UNSUPPORTED_LANGUAGE"}};
    // A refusal comes before the translator: even a failing one.
    QTest::newRow("text as number") << "fail" << QByteArray(R"({"text":5,"targetLanguage":"en"})") << 400
                                    << QJsonObject{{"error", "INVALID_REQUEST"}};
    QTest::newRow("no text") << "ok" << QByteArray(R"({"targetLanguage":"en"})") << 400
                             << QJsonObject{{"error", "INVALID_REQUEST"}};
    QTest::newRow("not JSON") << "ok" << QByteArray("text=GG") << 400
                              << QJsonObject{{"error", "INVALID_REQUEST"}};
}

// Sets the mode, translates once as Ann and once without a token, then reads the control back to
// see that both calls were counted and the mode stayed.
void TstDevTranslate::translate() {
    QFETCH(QString, mode);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", mode}}).status, 200);

    const HttpAnswer translated = call("POST", QStringLiteral("/api/v1/messages/translate"), m_ann, body);
    QCOMPARE(translated.status, status);
    // "message" is removed if present and the rest compared whole, so a further unexpected field
    // would fail the row.
    QJsonObject got = translated.json();
    got.remove(QLatin1String("message"));
    QCOMPARE(got, answer);
    // The same body without a token gives 401 in every row, also where Ann's call gave 400 or 500:
    // the token is checked before the body and the translator.
    QCOMPARE(call("POST", QStringLiteral("/api/v1/messages/translate"), QString(), body).status, 401);

    // Every call is counted, the refused ones too.
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", mode}, {"delayMs", 0}, {"calls", 2}}));
}

void TstDevTranslate::translateDelayLetsOthersThrough() {
    // Setting the translator is not itself a translation, so the count is still 0. The inner
    // parentheses keep the macro from splitting the object at its commas.
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "ok"}, {"delayMs", 400}}).json(),
             (QJsonObject{{"ok", true}, {"mode", "ok"}, {"delayMs", 400}, {"calls", 0}}));
    // The server waits on this thread, so everything meant to happen
    // meanwhile is started from a timer and only recorded: a blocking call
    // would wait beneath the server's wait.
    QNetworkAccessManager network;
    // Requests go straight to the local server, whatever proxy the application would otherwise
    // use.
    network.setProxy(QNetworkProxy::NoProxy);
    // Builds a request against the harness's address. An empty token leaves the Authorization
    // header out, as for the /dev/ switch below.
    const auto request = [&](const QString &path, const QString &token) {
        QNetworkRequest built(m_harness.baseUrl().resolved(QUrl(path)));
        built.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        if (!token.isEmpty())
            built.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        return built;
    };
    QStringList finished;
    // Notes the name when the reply finishes and hands ownership to the caller. The replies are
    // declared after the network manager, so they are destroyed before it, their parent.
    const auto record = [&](QNetworkReply *reply, const QString &name) {
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [&finished, name] { finished.append(name); });
        return std::unique_ptr<QNetworkReply>(reply);
    };
    // Started before the request is posted, so the measured time includes the server's whole
    // delay.
    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<QNetworkReply> slow =
        record(network.post(request(QStringLiteral("/api/v1/messages/translate"), m_ann),
                            compact({{"text", "GG"}, {"targetLanguage", "ja"}})),
               QStringLiteral("translate"));
    // Declared out here because the timer fills them but their statuses are read after the wait.
    std::unique_ptr<QNetworkReply> other;
    std::unique_ptr<QNetworkReply> switched;
    // Once the translation has reached the server (which then waits in
    // its own loop, where this timer keeps firing), the others are sent.
    QTimer poll;
    // Stays -1 if the timer never sees the translation arrive, which the comparison with 1 would
    // show.
    int callsMeanwhile = -1;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (m_harness.data().translator().calls == 0)
            return;
        // Stopped before anything is sent. Another tick would send both requests again and destroy
        // the replies still under way.
        poll.stop();
        callsMeanwhile = m_harness.data().translator().calls;
        other = record(network.get(request(QStringLiteral("/api/v1/messages/unread"), m_ann)),
                       QStringLiteral("unread"));
        switched = record(
            network.post(request(QStringLiteral("/dev/translate"), QString()), compact({{"mode", "fail"}})),
            QStringLiteral("switch"));
    });
    poll.start(5);
    // Runs the event loop that serves client, server and timer alike until all three replies are
    // in.
    QVERIFY(QTest::qWaitFor([&] { return finished.size() == 3; }, DevServerHarness::waitMs));

    // Only the translation had come when the others were sent, and they
    // were answered before it.
    QCOMPARE(callsMeanwhile, 1);
    // Only the translation's place is fixed: the other two may finish in either order.
    QCOMPARE(finished.last(), QStringLiteral("translate"));
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(switched->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The translator switching meanwhile does not change the waiting answer.
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(slow->readAll()).object()["translatedText"].toString(),
             QStringLiteral("[ja] GG"));
    // The switch sent a mode without a delay, and the 400 ms stayed: a field left out keeps its
    // value. The switch did not add to the count either.
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "fail"}, {"delayMs", 400}, {"calls", 1}}));

    // A reset brings back a prompt, working translator that has not been asked.
    QCOMPARE(m_harness.send("POST", QStringLiteral("/dev/reset"), "{}").status, 200);
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "ok"}, {"delayMs", 0}, {"calls", 0}}));
}

// The bodies break one rule each: the mode is required and matched by case, the delay must be a
// whole number from 0 to 60000, and no other field is allowed.
void TstDevTranslate::translatorControlRefusals_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no mode") << QByteArray(R"({"delayMs":10})");
    QTest::newRow("unknown mode") << QByteArray(R"({"mode":"slow"})");
    QTest::newRow("mode in another case") << QByteArray(R"({"mode":"OK"})");
    QTest::newRow("negative delay") << QByteArray(R"({"mode":"ok","delayMs":-1})");
    QTest::newRow("delay too long") << QByteArray(R"({"mode":"ok","delayMs":60001})");
    QTest::newRow("delay as text") << QByteArray(R"({"mode":"ok","delayMs":"10"})");
    QTest::newRow("fractional delay") << QByteArray(R"({"mode":"ok","delayMs":2.5})");
    // The mode alone would be valid here, so this row also shows that nothing is applied before
    // the whole body is accepted.
    QTest::newRow("unknown field") << QByteArray(R"({"mode":"fail","times":1})");
    QTest::newRow("not an object") << QByteArray(R"(["fail"])");
}

void TstDevTranslate::translatorControlRefusals() {
    QFETCH(QByteArray, body);
    // A state unlike the initial one, so that both a partly applied body and a fall back to the
    // defaults would show. 60000 is the longest delay accepted; no translation is asked for, so
    // nobody waits for it.
    QCOMPARE(dev(QStringLiteral("/dev/translate"), {{"mode", "blank"}, {"delayMs", 60000}}).status, 200);
    // Sent as raw bytes, since one of the bodies is a list and not an object.
    const HttpAnswer answer = m_harness.send("POST", QStringLiteral("/dev/translate"), body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json()["error"].toString(), QStringLiteral("INVALID_REQUEST"));
    QCOMPARE(devGet(QStringLiteral("/dev/translate")),
             (QJsonObject{{"mode", "blank"}, {"delayMs", 60000}, {"calls", 0}}));
}

QTEST_GUILESS_MAIN(TstDevTranslate)
#include "tst_devtranslate.moc"
