// Google in the account view, against a loopback core API: linking in the
// browser through the Host's own link command, the states of the sign-in
// methods, and unlinking with the password the dialog asks for.

#include "AccountViewRig.h"
#include "harness/AwaitTask.h"
#include "support/TestAnswers.h"
#include "support/TypedText.h"
#include "ui/account/PasswordConfirmDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using test::RoutedApiServer;
using Rig = test::AccountViewRig;

namespace {

enum class DialogEnd { CancelButton, Escape, CloseButton, EmptySubmitThenCancel, ViewGone };

} // namespace

Q_DECLARE_METATYPE(DialogEnd)

class TestAccountGoogle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkGoogle_data();
    void linkGoogle();
    void googleAndPasswordStates_data();
    void googleAndPasswordStates();
    void dialogEndsWithoutAPasswordSendNothing_data();
    void dialogEndsWithoutAPasswordSendNothing();
    void unlinkSendsThePasswordOnce_data();
    void unlinkSendsThePasswordOnce();
};

void TestAccountGoogle::linkGoogle_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("opened");
    const QByteArray launch = QByteArrayLiteral("{base}/api/v1/auth/social/launch?intent=link&state=s1");
    QTest::newRow("opened") << "en" << 200 << QByteArray(R"({"authorizationUrl":")" + launch + R"("})")
                            << QStringLiteral("Complete Google authorization in your browser.") << true;
    QTest::newRow("opened, another language")
        << "ru" << 200 << QByteArray(R"({"authorizationUrl":")" + launch + R"("})")
        << QStringLiteral("请在浏览器中完成 Google 授权。") << true;
    QTest::newRow("no authorization URL")
        << "en" << 200 << QByteArray("{}") << QStringLiteral("Google binding failed: AUTH_PROVIDER_NOT_READY")
        << false;
    QTest::newRow("URL of another type")
        << "en" << 200 << QByteArray(R"({"authorizationUrl":true})")
        << QStringLiteral("Google binding failed: AUTH_PROVIDER_NOT_READY") << false;
    QTest::newRow("URL the Host refuses")
        << "en" << 200
        << QByteArray(R"({"authorizationUrl":"https://phish.example/api/v1/auth/social/launch?x"})")
        << QStringLiteral("Google binding failed: invalid authorization URL") << false;
    QTest::newRow("server code") << "en" << 503 << QByteArray(R"({"error":"GOOGLE_BINDING_UNAVAILABLE"})")
                                 << QStringLiteral("Google binding failed: GOOGLE_BINDING_UNAVAILABLE")
                                 << false;
    QTest::newRow("not JSON") << "en" << 500 << QByteArray("oops")
                              << QStringLiteral("Google binding failed: GOOGLE_BIND_FAILED") << false;
}

void TestAccountGoogle::linkGoogle() {
    QFETCH(QString, language);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, opened);
    Rig rig;
    rig.language->change(language);
    const QByteArray base = rig.server->baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    body.replace("{base}", base);
    rig.server->route(Rig::beginPath,
                      [status, body](const RoutedApiServer::Request &) { return Rig::raw(status, body); });
    rig.serveProfile(Rig::websiteProfile(false));
    QPushButton *connect = rig.button("accountGoogleButton");
    QCOMPARE(connect->text(), rig.language->translate(QStringLiteral("profile.connect")));
    QVERIFY(connect->isEnabled());
    connect->click();
    QTRY_VERIFY(!rig.store->busy());
    QCOMPARE(rig.server->lastRequestTo(Rig::beginPath).method, QByteArray("POST"));
    QCOMPARE(rig.server->lastRequestTo(Rig::beginPath).body, QByteArray());
    QTEST(rig.message(), "shown");
    QCOMPARE(rig.browser.opened().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(rig.browser.opened().constFirst(),
                 QString::fromUtf8(base + "/api/v1/auth/social/launch?intent=link&state=s1"));
}

void TestAccountGoogle::googleAndPasswordStates_data() {
    QTest::addColumn<QJsonObject>("profile");
    QTest::addColumn<QString>("googleState");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<QString>("passwordState");
    QTest::newRow("linked, empty label")
        << Rig::websiteProfile(true, QString()) << QStringLiteral("Linked") << QStringLiteral("Unlink Google")
        << true << QStringLiteral("Available");
    QTest::newRow("linked with its address")
        << Rig::websiteProfile(true, QStringLiteral("d@x.test")) << QStringLiteral("Linked · d@x.test")
        << QStringLiteral("Unlink Google") << true << QStringLiteral("Available");
    QTest::newRow("not linked") << Rig::websiteProfile(false) << QStringLiteral("Not linked")
                                << QStringLiteral("Connect Google") << true << QStringLiteral("Available");
    QJsonObject unavailable = Rig::websiteProfile(false);
    unavailable.insert(QStringLiteral("providers"), QJsonArray{Rig::googleProvider(false)});
    QJsonObject account = unavailable.value(QStringLiteral("profile")).toObject();
    account.insert(QStringLiteral("passwordLoginEnabled"), false);
    unavailable.insert(QStringLiteral("profile"), account);
    QTest::newRow("binding unavailable")
        << unavailable << QStringLiteral("Google authorization unavailable")
        << QStringLiteral("Connect Google") << false << QStringLiteral("Unavailable");
    QJsonObject noProvider = Rig::websiteProfile(false);
    noProvider.remove(QStringLiteral("providers"));
    QTest::newRow("no provider entry")
        << noProvider << QStringLiteral("Not yet read") << QStringLiteral("Connect Google") << false
        << QStringLiteral("Available");
    QJsonObject noAccount = Rig::websiteProfile(false);
    noAccount.remove(QStringLiteral("profile"));
    QTest::newRow("no profile") << noAccount << QStringLiteral("Not yet read")
                                << QStringLiteral("Connect Google") << true << QStringLiteral("Not yet read");
    QJsonObject wrongTypes{
        {QStringLiteral("profile"),
         QJsonObject{{QStringLiteral("passwordLoginEnabled"), QStringLiteral("yes")}}},
        {QStringLiteral("identities"), QStringLiteral("google")},
        {QStringLiteral("providers"),
         QJsonArray{QJsonObject{{QStringLiteral("provider"), QStringLiteral("google")},
                                {QStringLiteral("bindingAvailable"), QStringLiteral("true")}},
                    42}},
    };
    QTest::newRow("members of other types count as absent")
        << wrongTypes << QStringLiteral("Google authorization unavailable")
        << QStringLiteral("Connect Google") << false << QStringLiteral("Not yet read");
}

void TestAccountGoogle::googleAndPasswordStates() {
    QFETCH(QJsonObject, profile);
    Rig rig;
    // Before the profile has loaded nothing is known.
    QCOMPARE(rig.child<QLabel>("accountGoogleState")->text(), QStringLiteral("Not yet read"));
    QCOMPARE(rig.child<QLabel>("accountPasswordState")->text(), QStringLiteral("Not yet read"));
    QCOMPARE(rig.child<QLabel>("accountNumber")->text(), QStringLiteral("Account #-"));
    QVERIFY(!rig.button("accountGoogleButton")->isEnabled());
    rig.serveProfile(profile);
    QTEST(rig.child<QLabel>("accountGoogleState")->text(), "googleState");
    QTEST(rig.button("accountGoogleButton")->text(), "button");
    QTEST(rig.button("accountGoogleButton")->isEnabled(), "buttonEnabled");
    QTEST(rig.child<QLabel>("accountPasswordState")->text(), "passwordState");
}

void TestAccountGoogle::dialogEndsWithoutAPasswordSendNothing_data() {
    QTest::addColumn<DialogEnd>("end");
    QTest::newRow("Cancel") << DialogEnd::CancelButton;
    QTest::newRow("Escape") << DialogEnd::Escape;
    QTest::newRow("window closed") << DialogEnd::CloseButton;
    QTest::newRow("empty submit, then Cancel") << DialogEnd::EmptySubmitThenCancel;
    QTest::newRow("view gone") << DialogEnd::ViewGone;
}

void TestAccountGoogle::dialogEndsWithoutAPasswordSendNothing() {
    QFETCH(DialogEnd, end);
    Rig rig;
    rig.server->route(Rig::unbindPath,
                      [](const RoutedApiServer::Request &) { return test::jsonAnswer(200, {}); });
    rig.serveProfile(Rig::websiteProfile(true));
    rig.button("accountGoogleButton")->click();
    QTRY_VERIFY(rig.dialog() && rig.dialog()->isVisible());
    PasswordConfirmDialog *dialog = rig.dialog();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QVERIFY(!rig.store->busy());
    switch (end) {
    case DialogEnd::CancelButton:
        QTest::keyClicks(field, QStringLiteral("secret"));
        dialog->findChild<QPushButton *>(QStringLiteral("passwordConfirmCancel"))->click();
        break;
    case DialogEnd::Escape:
        QTest::keyClicks(field, QStringLiteral("secret"));
        QTest::keyClick(field, Qt::Key_Escape);
        break;
    case DialogEnd::CloseButton:
        QTest::keyClicks(field, QStringLiteral("secret"));
        dialog->close();
        break;
    case DialogEnd::EmptySubmitThenCancel:
        QTest::keyClick(field, Qt::Key_Return);
        dialog->findChild<QPushButton *>(QStringLiteral("passwordConfirmSubmit"))->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(rig.server->requestsTo(Rig::unbindPath), 0);
        dialog->reject();
        break;
    case DialogEnd::ViewGone:
        rig.view.reset();
        break;
    }
    QTRY_VERIFY(!rig.view || !rig.dialog());
    QTest::qWait(50);
    QCOMPARE(rig.server->requestsTo(Rig::unbindPath), 0);
    QVERIFY(!rig.store->busy());
    QCOMPARE(rig.store->message(), AccountMessage());
    if (rig.view)
        QVERIFY(rig.button("accountGoogleButton")->isEnabled());
}

void TestAccountGoogle::unlinkSendsThePasswordOnce_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("googleState");
    QTest::newRow("unlinked") << 200 << QByteArray(R"({"identities":[]})")
                              << QStringLiteral("Google account unlinked.") << QStringLiteral("Not linked");
    QTest::newRow("wrong password") << 403 << QByteArray(R"({"error":"INVALID_PASSWORD"})")
                                    << QStringLiteral("Unlink failed: INVALID_PASSWORD")
                                    << QStringLiteral("Linked · dana@gmail.test");
    QTest::newRow("last sign-in method") << 409 << QByteArray(R"({"error":"GOOGLE_UNBIND_LAST_METHOD"})")
                                         << QStringLiteral("Unlink failed: GOOGLE_UNBIND_LAST_METHOD")
                                         << QStringLiteral("Linked · dana@gmail.test");
    QTest::newRow("not JSON") << 500 << QByteArray("<p>")
                              << QStringLiteral("Unlink failed: GOOGLE_UNBIND_FAILED")
                              << QStringLiteral("Linked · dana@gmail.test");
}

void TestAccountGoogle::unlinkSendsThePasswordOnce() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Rig rig;
    rig.server->route(Rig::unbindPath,
                      [status, body](const RoutedApiServer::Request &) { return Rig::raw(status, body); });
    rig.serveProfile(Rig::websiteProfile(true));
    rig.button("accountGoogleButton")->click();
    QTRY_VERIFY(rig.dialog() && rig.dialog()->isVisible());
    auto *field = rig.dialog()->findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
    test::typeText(field, QStringLiteral("p\u00e4ss word"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field is emptied as the dialog answers.
    QCOMPARE(field->text(), QString());
    QTRY_VERIFY(!rig.store->busy());
    QTEST(rig.message(), "shown");
    QTEST(rig.child<QLabel>("accountGoogleState")->text(), "googleState");
    QCOMPARE(rig.server->requestsTo(Rig::unbindPath), 1);
    const RoutedApiServer::Request request = rig.server->lastRequestTo(Rig::unbindPath);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type").value_or(QByteArray()), QByteArray("application/json"));
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             QJsonObject({{QStringLiteral("password"), QStringLiteral("p\u00e4ss word")}}));
    QTRY_VERIFY(!rig.dialog());
}

QTEST_MAIN(TestAccountGoogle)
#include "tst_accountgoogle.moc"
