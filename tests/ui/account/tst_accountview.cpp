// The account view against a loopback core API: the display-name rule, what
// each action shows when the server fails it, the Google states, the
// password dialog and the busy flag.

#include "common/Detached.h"
#include "harness/AwaitTask.h"
#include "host/CommandBus.h"
#include "host/HostConfig.h"
#include "host/LinkCommands.h"
#include "support/OutsideText.h"
#include "support/RecordingUrlLauncher.h"
#include "support/RoutedApiServer.h"
#include "support/TestAnswers.h"
#include "ui/account/AccountActions.h"
#include "ui/account/AccountStore.h"
#include "ui/account/AccountView.h"
#include "ui/account/PasswordConfirmDialog.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/core/SessionStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/net/ClientConfig.h"
#include "ui/net/CoreApi.h"
#include "ui/session/AuthPageOpener.h"
#include "ui/shell/ShellHeader.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quolm;
using namespace quolm::ui;
using test::RoutedApiServer;

namespace {

const QString profilePath = QStringLiteral("/api/v1/account/profile");
const QString websiteProfilePath = QStringLiteral("/api/v1/account/website-profile");
const QString beginPath = QStringLiteral("/api/v1/account/social/google/begin");
const QString unbindPath = QStringLiteral("/api/v1/account/social/google/reconfirm-unbind");

QJsonObject googleIdentity(const QString &label) {
    return {{QStringLiteral("provider"), QStringLiteral("google")}, {QStringLiteral("label"), label}};
}

QJsonObject googleProvider(bool available) {
    return {{QStringLiteral("provider"), QStringLiteral("google")},
            {QStringLiteral("bindingAvailable"), available}};
}

// The demo customer as the website describes it, Google linked or not.
QJsonObject websiteProfile(bool linked, const QString &label = QStringLiteral("dana@gmail.test")) {
    return {
        {QStringLiteral("profile"), QJsonObject{{QStringLiteral("wpUserId"), 10452},
                                                {QStringLiteral("displayName"), QStringLiteral("Dana Demo")},
                                                {QStringLiteral("email"), QStringLiteral("demo@quolm.test")},
                                                {QStringLiteral("passwordLoginEnabled"), true}}},
        {QStringLiteral("identities"), linked ? QJsonArray{googleIdentity(label)} : QJsonArray{}},
        {QStringLiteral("providers"), QJsonArray{googleProvider(true)}},
    };
}

RoutedApiServer::Answer raw(int status, const QByteArray &body) {
    return {status, {}, body};
}

// The account of one customer behind a real core API client on a loopback
// server, with the Host's own link commands opening pages into a recorder.
struct Rig {
    RoutedApiServer server;
    QTemporaryDir dir;
    SessionStore sessionStore;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<CurrentLanguage> language;
    std::unique_ptr<CoreApi> api;
    test::RecordingUrlLauncher browser;
    host::CommandBus bus;
    std::unique_ptr<HostBridge> bridge;
    std::unique_ptr<AuthPageOpener> pages;
    std::unique_ptr<AccountStore> store;
    std::unique_ptr<AccountActions> actions;
    std::unique_ptr<AccountView> view;

    Rig() {
        server.listen();
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("preferences.ini")));
        language = std::make_unique<CurrentLanguage>(*preferences);
        language->start();
        language->change(QStringLiteral("en"));
        ClientConfig config;
        config.coreApiBase = server.baseUrl().toString();
        api = CoreApi::create(config, sessionStore);
        api->setTokenProvider(
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("token"); });
        host::HostConfig hostConfig;
        hostConfig.coreApiOrigin = hostConfig.stagingCoreApiOrigin = hostConfig.websiteOrigin =
            hostConfig.voiceOrigin = server.baseUrl();
        host::registerLinkCommands(bus, hostConfig, &browser);
        bridge = std::make_unique<HostBridge>(&bus, QStringLiteral("main"));
        pages = std::make_unique<AuthPageOpener>(*bridge);
        store = std::make_unique<AccountStore>(*api);
        actions = std::make_unique<AccountActions>(*api, *store,
                                                   [this](QUrl url) { return pages->open(std::move(url)); });
        view = std::make_unique<AccountView>(*store, *actions, *language);
        view->resize(900, 900);
        view->show();
    }

    void serveProfile(const QJsonObject &profile) {
        server.route(websiteProfilePath,
                     [profile](const RoutedApiServer::Request &) { return test::jsonAnswer(200, profile); });
        test::awaitTask(store->loadWebsiteProfile());
    }

    template <typename T = QWidget> T *child(const char *name) const {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    QString message() const {
        const QLabel *line = child<QLabel>("accountMessage");
        return line->isVisibleTo(view.get()) ? line->text() : QString();
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    PasswordConfirmDialog *dialog() const { return view->findChild<PasswordConfirmDialog *>(); }
};

// Types text as a keyboard delivers it: one key event per character, a pair
// of surrogates being one character.
void typeText(QWidget *widget, const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, length);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QCoreApplication::sendEvent(widget, &release);
        i += length - 1;
    }
}

enum class DialogEnd { CancelButton, Escape, CloseButton, EmptySubmitThenCancel, ViewGone };

} // namespace

Q_DECLARE_METATYPE(DialogEnd)

class TestAccountView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayNameSaveRule_data();
    void displayNameSaveRule();
    void displayNameInputNeverCutsACharacter();
    void saveFailureShowsTheServersCode_data();
    void saveFailureShowsTheServersCode();
    void savedNameShowsAndTheProfileReloads();
    void reloadKeepsANameBeingTyped();
    void linkGoogle_data();
    void linkGoogle();
    void googleAndPasswordStates_data();
    void googleAndPasswordStates();
    void dialogEndsWithoutAPasswordSendNothing_data();
    void dialogEndsWithoutAPasswordSendNothing();
    void unlinkSendsThePasswordOnce_data();
    void unlinkSendsThePasswordOnce();
    void dialogSpeaksTheLanguage_data();
    void dialogSpeaksTheLanguage();
    void dialogFitsNarrowWindows();
    void dialogGoneUnansweredIsACancel();
    void busyDisablesEveryAction();
    void answerAfterAnAccountChangeIsDropped();
    void everyControlIsNamed();
    void serverTextsShowAsWritten_data();
    void serverTextsShowAsWritten();
    void profileButtonShowsTheFirstCharacterAsWritten_data();
    void profileButtonShowsTheFirstCharacterAsWritten();
};

void TestAccountView::displayNameSaveRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saveEnabled");
    QTest::addColumn<QString>("sent");
    QTest::newRow("one character after trimming") << QStringLiteral("  a  ") << false << QString();
    QTest::newRow("the current name with spaces around it")
        << QStringLiteral("  Dana Demo ") << false << QString();
    QTest::newRow("nothing") << QString() << false << QString();
    QTest::newRow("two characters") << QStringLiteral("Jo") << true << QStringLiteral("Jo");
    QTest::newRow("sent trimmed") << QStringLiteral("  Dana Q  ") << true << QStringLiteral("Dana Q");
}

void TestAccountView::displayNameSaveRule() {
    QFETCH(QString, typed);
    QFETCH(bool, saveEnabled);
    QFETCH(QString, sent);
    Rig rig;
    rig.server.route(profilePath, [](const RoutedApiServer::Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        return test::jsonAnswer(200, {{QStringLiteral("profile"), body}});
    });
    rig.serveProfile(websiteProfile(false));
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    QCOMPARE(edit->text(), QStringLiteral("Dana Demo"));
    QCOMPARE(rig.button("accountSaveDisplayName")->isEnabled(), false);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    QCOMPARE(rig.store->editText(), typed);
    QCOMPARE(rig.button("accountSaveDisplayName")->isEnabled(), saveEnabled);
    // Enter in the field saves as the button does, under the same rule.
    QTest::keyClick(edit, Qt::Key_Return);
    if (!saveEnabled) {
        QTest::qWait(50);
        QCOMPARE(rig.server.requestsTo(profilePath), 0);
        return;
    }
    QTRY_COMPARE(rig.message(), QStringLiteral("Display name updated."));
    const RoutedApiServer::Request request = rig.server.lastRequestTo(profilePath);
    QCOMPARE(request.method, QByteArray("PATCH"));
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             QJsonObject({{QStringLiteral("displayName"), sent}}));
    QVERIFY(!rig.store->busy());
}

void TestAccountView::displayNameInputNeverCutsACharacter() {
    Rig rig;
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    const QString start(39, QLatin1Char('x'));
    QTest::keyClicks(edit, start);
    // A character outside the basic plane is two units; only one fits.
    typeText(edit, QStringLiteral("\U0001F3AE"));
    QCOMPARE(edit->text(), start);
    QTest::keyClicks(edit, QStringLiteral("yz"));
    QCOMPARE(edit->text(), start + QLatin1Char('y'));
    // A paste keeps what fits of it, never half a pair.
    edit->setText(QString(38, QLatin1Char('x')));
    edit->end(false);
    edit->insert(QStringLiteral("a\U0001F3AEb"));
    QCOMPARE(edit->text(), QString(38, QLatin1Char('x')) + QLatin1Char('a'));
    QCOMPARE(rig.store->editText().size(), 39);
}

void TestAccountView::saveFailureShowsTheServersCode_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server code") << 400 << QByteArray(R"({"error":"DISPLAY_NAME_INVALID"})")
                                 << QStringLiteral("Update failed: DISPLAY_NAME_INVALID");
    QTest::newRow("not JSON") << 502 << QByteArray("<html>bad gateway</html>")
                              << QStringLiteral("Update failed: DISPLAY_NAME_UPDATE_FAILED");
    QTest::newRow("error of another type") << 500 << QByteArray(R"({"error":42})")
                                           << QStringLiteral("Update failed: DISPLAY_NAME_UPDATE_FAILED");
}

void TestAccountView::saveFailureShowsTheServersCode() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Rig rig;
    rig.server.route(profilePath,
                     [status, body](const RoutedApiServer::Request &) { return raw(status, body); });
    rig.serveProfile(websiteProfile(false));
    rig.store->setEditText(QStringLiteral("New Name"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_VERIFY(!rig.store->busy());
    QTEST(rig.message(), "shown");
    QCOMPARE(rig.child<QLabel>("accountMessage")->property("role").toString(), QStringLiteral("alert"));
    // The name shown stays the one the website has.
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana Demo"));
    QCOMPARE(rig.child<QLineEdit>("accountDisplayNameEdit")->text(), QStringLiteral("New Name"));
}

void TestAccountView::savedNameShowsAndTheProfileReloads() {
    Rig rig;
    // The website keeps the name it is sent, in its own form.
    auto website = std::make_shared<QJsonObject>(websiteProfile(false));
    rig.server.route(websiteProfilePath,
                     [website](const RoutedApiServer::Request &) { return test::jsonAnswer(200, *website); });
    rig.server.route(profilePath, [website](const RoutedApiServer::Request &request) {
        const QString sent =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("displayName")).toString();
        QJsonObject account = website->value(QStringLiteral("profile")).toObject();
        account.insert(QStringLiteral("displayName"), sent.simplified());
        website->insert(QStringLiteral("profile"), account);
        return test::jsonAnswer(200, {{QStringLiteral("profile"), account}});
    });
    test::awaitTask(rig.store->loadWebsiteProfile());
    QSignalSpy names(rig.store.get(), &AccountStore::displayNameChanged);
    rig.store->setEditText(QStringLiteral("Dana  X"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_COMPARE(rig.message(), QStringLiteral("Display name updated."));
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana X"));
    QCOMPARE(names.value(0).value(0).toString(), QStringLiteral("Dana X"));
    // The website profile is read again in the background, and the name the
    // customer typed stays in the field.
    QTRY_COMPARE(rig.server.requestsTo(websiteProfilePath), 2);
    QTest::qWait(50);
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana X"));
    QCOMPARE(rig.child<QLineEdit>("accountDisplayNameEdit")->text(), QStringLiteral("Dana  X"));
    QVERIFY(!rig.button("accountSaveDisplayName")->isEnabled() ||
            rig.store->editText().trimmed() != "Dana X");
}

void TestAccountView::reloadKeepsANameBeingTyped() {
    Rig rig;
    rig.serveProfile(websiteProfile(false));
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral(" Jr"));
    const int cursor = edit->cursorPosition();
    test::awaitTask(rig.store->loadWebsiteProfile());
    QCOMPARE(edit->text(), QStringLiteral("Dana Demo Jr"));
    QCOMPARE(edit->cursorPosition(), cursor);
    QVERIFY(edit->isUndoAvailable());
}

void TestAccountView::linkGoogle_data() {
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

void TestAccountView::linkGoogle() {
    QFETCH(QString, language);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, opened);
    Rig rig;
    rig.language->change(language);
    const QByteArray base = rig.server.baseUrl().toString(QUrl::StripTrailingSlash).toUtf8();
    body.replace("{base}", base);
    rig.server.route(beginPath,
                     [status, body](const RoutedApiServer::Request &) { return raw(status, body); });
    rig.serveProfile(websiteProfile(false));
    QPushButton *connect = rig.button("accountGoogleButton");
    QCOMPARE(connect->text(), rig.language->translate(QStringLiteral("profile.connect")));
    QVERIFY(connect->isEnabled());
    connect->click();
    QTRY_VERIFY(!rig.store->busy());
    QCOMPARE(rig.server.lastRequestTo(beginPath).method, QByteArray("POST"));
    QCOMPARE(rig.server.lastRequestTo(beginPath).body, QByteArray());
    QTEST(rig.message(), "shown");
    QCOMPARE(rig.browser.opened().size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(rig.browser.opened().constFirst(),
                 QString::fromUtf8(base + "/api/v1/auth/social/launch?intent=link&state=s1"));
}

void TestAccountView::googleAndPasswordStates_data() {
    QTest::addColumn<QJsonObject>("profile");
    QTest::addColumn<QString>("googleState");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<QString>("passwordState");
    QTest::newRow("linked, empty label")
        << websiteProfile(true, QString()) << QStringLiteral("Linked") << QStringLiteral("Unlink Google")
        << true << QStringLiteral("Available");
    QTest::newRow("linked with its address")
        << websiteProfile(true, QStringLiteral("d@x.test")) << QStringLiteral("Linked · d@x.test")
        << QStringLiteral("Unlink Google") << true << QStringLiteral("Available");
    QTest::newRow("not linked") << websiteProfile(false) << QStringLiteral("Not linked")
                                << QStringLiteral("Connect Google") << true << QStringLiteral("Available");
    QJsonObject unavailable = websiteProfile(false);
    unavailable.insert(QStringLiteral("providers"), QJsonArray{googleProvider(false)});
    QJsonObject account = unavailable.value(QStringLiteral("profile")).toObject();
    account.insert(QStringLiteral("passwordLoginEnabled"), false);
    unavailable.insert(QStringLiteral("profile"), account);
    QTest::newRow("binding unavailable")
        << unavailable << QStringLiteral("Google authorization unavailable")
        << QStringLiteral("Connect Google") << false << QStringLiteral("Unavailable");
    QJsonObject noProvider = websiteProfile(false);
    noProvider.remove(QStringLiteral("providers"));
    QTest::newRow("no provider entry")
        << noProvider << QStringLiteral("Not yet read") << QStringLiteral("Connect Google") << false
        << QStringLiteral("Available");
    QJsonObject noAccount = websiteProfile(false);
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

void TestAccountView::googleAndPasswordStates() {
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

void TestAccountView::dialogEndsWithoutAPasswordSendNothing_data() {
    QTest::addColumn<DialogEnd>("end");
    QTest::newRow("Cancel") << DialogEnd::CancelButton;
    QTest::newRow("Escape") << DialogEnd::Escape;
    QTest::newRow("window closed") << DialogEnd::CloseButton;
    QTest::newRow("empty submit, then Cancel") << DialogEnd::EmptySubmitThenCancel;
    QTest::newRow("view gone") << DialogEnd::ViewGone;
}

void TestAccountView::dialogEndsWithoutAPasswordSendNothing() {
    QFETCH(DialogEnd, end);
    Rig rig;
    rig.server.route(unbindPath, [](const RoutedApiServer::Request &) { return test::jsonAnswer(200, {}); });
    rig.serveProfile(websiteProfile(true));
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
        QCOMPARE(rig.server.requestsTo(unbindPath), 0);
        dialog->reject();
        break;
    case DialogEnd::ViewGone:
        rig.view.reset();
        break;
    }
    QTRY_VERIFY(!rig.view || !rig.dialog());
    QTest::qWait(50);
    QCOMPARE(rig.server.requestsTo(unbindPath), 0);
    QVERIFY(!rig.store->busy());
    QCOMPARE(rig.store->message(), AccountMessage());
    if (rig.view)
        QVERIFY(rig.button("accountGoogleButton")->isEnabled());
}

void TestAccountView::unlinkSendsThePasswordOnce_data() {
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

void TestAccountView::unlinkSendsThePasswordOnce() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Rig rig;
    rig.server.route(unbindPath,
                     [status, body](const RoutedApiServer::Request &) { return raw(status, body); });
    rig.serveProfile(websiteProfile(true));
    rig.button("accountGoogleButton")->click();
    QTRY_VERIFY(rig.dialog() && rig.dialog()->isVisible());
    auto *field = rig.dialog()->findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
    typeText(field, QStringLiteral("p\u00e4ss word"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field is emptied as the dialog answers.
    QCOMPARE(field->text(), QString());
    QTRY_VERIFY(!rig.store->busy());
    QTEST(rig.message(), "shown");
    QTEST(rig.child<QLabel>("accountGoogleState")->text(), "googleState");
    QCOMPARE(rig.server.requestsTo(unbindPath), 1);
    const RoutedApiServer::Request request = rig.server.lastRequestTo(unbindPath);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type").value_or(QByteArray()), QByteArray("application/json"));
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             QJsonObject({{QStringLiteral("password"), QStringLiteral("p\u00e4ss word")}}));
    QTRY_VERIFY(!rig.dialog());
}

void TestAccountView::dialogSpeaksTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("submit");
    QTest::newRow("en") << "en" << QStringLiteral("Verify account password")
                        << QStringLiteral("Verify & unlink");
    QTest::newRow("zh-CN") << "zh-CN" << QStringLiteral("验证账户密码") << QStringLiteral("验证并解除绑定");
    QTest::newRow("zh-TW reads Simplified")
        << "zh-TW" << QStringLiteral("验证账户密码") << QStringLiteral("验证并解除绑定");
    QTest::newRow("ru") << "ru" << QStringLiteral("Подтвердите пароль аккаунта")
                        << QStringLiteral("Подтвердить и отвязать");
    QTest::newRow("ja falls back to English")
        << "ja" << QStringLiteral("Verify account password") << QStringLiteral("Verify & unlink");
}

void TestAccountView::dialogSpeaksTheLanguage() {
    QFETCH(QString, language);
    QWidget window;
    PasswordConfirmDialog dialog(language, &window);
    QTEST(dialog.accessibleName(), "name");
    auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("passwordConfirmSubmit"));
    QTEST(submit->accessibleName(), "submit");
    // "&" stays a character on the button.
    QCOMPARE(submit->text(), submit->accessibleName().replace(QLatin1Char('&'), QStringLiteral("&&")));
    auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
    QVERIFY(!field->accessibleName().isEmpty());
    QCOMPARE(field->maxLength(), 1024);
}

void TestAccountView::dialogFitsNarrowWindows() {
    QCOMPARE(ModalDialog::widthFor(1280), 400);
    QCOMPARE(ModalDialog::widthFor(400), 360);
    QWidget window;
    window.resize(300, 500);
    window.show();
    auto asked = PasswordConfirmDialog::ask(&window, QStringLiteral("en"));
    auto *dialog = window.findChild<PasswordConfirmDialog *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->width(), 270);
    QVERIFY(dialog->isModal());
    dialog->reject();
    QCOMPARE(test::awaitTask(std::move(asked)), std::optional<QString>());
}

void TestAccountView::dialogGoneUnansweredIsACancel() {
    auto window = std::make_unique<QWidget>();
    window->show();
    bool answered = false;
    std::optional<QString> answer = QStringLiteral("not yet");
    // The coroutine's captures live in the lambda, which must outlive it.
    const auto wait = [&]() -> QCoro::Task<> {
        auto asked = PasswordConfirmDialog::ask(window.get(), QStringLiteral("en"));
        answer = co_await std::move(asked);
        answered = true;
    };
    auto waiting = wait();
    QVERIFY(!answered);
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
    QTest::keyClicks(field, QStringLiteral("secret"));
    // The window and its dialog go away with a password typed but not sent.
    window.reset();
    QVERIFY(answered);
    QCOMPARE(answer, std::optional<QString>());
}

void TestAccountView::busyDisablesEveryAction() {
    Rig rig;
    rig.server.route(profilePath, [](const RoutedApiServer::Request &) {
        RoutedApiServer::Answer answer = test::jsonAnswer(200, {});
        answer.held = true;
        return answer;
    });
    rig.serveProfile(websiteProfile(true));
    rig.store->setEditText(QStringLiteral("Someone Else"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_COMPARE(rig.server.requestsTo(profilePath), 1);
    QVERIFY(rig.store->busy());
    for (const char *name : {"accountSaveDisplayName", "accountGoogleButton", "signOut"})
        QVERIFY2(!rig.button(name)->isEnabled(), name);
    // A second press while it runs sends nothing more.
    test::awaitTask(rig.actions->saveDisplayName());
    QCOMPARE(rig.server.requestsTo(profilePath), 1);
    QCOMPARE(rig.server.releaseHeld(), 1);
    QTRY_VERIFY(!rig.store->busy());
    for (const char *name : {"accountGoogleButton", "signOut"})
        QVERIFY2(rig.button(name)->isEnabled(), name);
}

void TestAccountView::answerAfterAnAccountChangeIsDropped() {
    Rig rig;
    rig.server.route(profilePath, [](const RoutedApiServer::Request &) {
        RoutedApiServer::Answer answer =
            test::jsonAnswer(400, {{QStringLiteral("error"), QStringLiteral("X")}});
        answer.held = true;
        return answer;
    });
    rig.serveProfile(websiteProfile(false));
    rig.store->setEditText(QStringLiteral("Someone Else"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_COMPARE(rig.server.requestsTo(profilePath), 1);
    // The account changes while the answer is on its way.
    rig.api->advanceSessionGeneration();
    rig.store->reset();
    QCOMPARE(rig.store->editText(), QString());
    QVERIFY(!rig.store->busy());
    rig.server.releaseHeld();
    QTest::qWait(100);
    QCOMPARE(rig.message(), QString());
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Not yet read"));
    QVERIFY(!rig.store->busy());
}

// What assistive technology reads for each control of the view and of the
// password dialog.
void TestAccountView::everyControlIsNamed() {
    Rig rig;
    rig.serveProfile(websiteProfile(true));
    rig.button("accountGoogleButton")->click();
    QTRY_VERIFY(rig.dialog());
    QStringList unnamed;
    for (QWidget *root : {static_cast<QWidget *>(rig.view.get()), static_cast<QWidget *>(rig.dialog())}) {
        const auto controls = root->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(control->objectName());
        }
    }
    QCOMPARE(unnamed, QStringList());
    rig.dialog()->reject();
}

void TestAccountView::serverTextsShowAsWritten_data() {
    test::OutsideText::addRows();
}

void TestAccountView::serverTextsShowAsWritten() {
    QFETCH(QString, outside);
    Rig rig;
    QJsonObject profile = websiteProfile(true, outside);
    QJsonObject account = profile.value(QStringLiteral("profile")).toObject();
    account.insert(QStringLiteral("displayName"), outside);
    account.insert(QStringLiteral("email"), outside + QStringLiteral("@x.test"));
    profile.insert(QStringLiteral("profile"), account);
    rig.serveProfile(profile);
    QCOMPARE(test::OutsideText::problem(rig.child<QLabel>("accountDisplayName"), outside), QString());
    QCOMPARE(
        test::OutsideText::problem(rig.child<QLabel>("accountEmail"), outside + QStringLiteral("@x.test")),
        QString());
    QCOMPARE(test::OutsideText::problem(rig.child<QLabel>("accountGoogleState"),
                                        QStringLiteral("Linked · ") + outside),
             QString());
    // The failure line takes the server's code as written too.
    rig.server.route(profilePath, [outside](const RoutedApiServer::Request &) {
        return test::jsonAnswer(400, {{QStringLiteral("error"), outside}});
    });
    rig.store->setEditText(QStringLiteral("Other"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_VERIFY(!rig.store->busy());
    QCOMPARE(test::OutsideText::problem(rig.child<QLabel>("accountMessage"),
                                        QStringLiteral("Update failed: ") + outside),
             QString());
    rig.language->change(QStringLiteral("ru"));
    QCOMPARE(test::OutsideText::labelsReadingMarkup(*rig.view), QString());
}

void TestAccountView::profileButtonShowsTheFirstCharacterAsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("buttonText"); // a button reads "&&" as one "&"
    QTest::newRow("tag") << QStringLiteral("<b>x</b>") << QStringLiteral("<");
    QTest::newRow("ampersand") << QStringLiteral("& co") << QStringLiteral("&&");
    QTest::newRow("letter") << QStringLiteral("dana") << QStringLiteral("D");
}

void TestAccountView::profileButtonShowsTheFirstCharacterAsWritten() {
    QFETCH(QString, name);
    Rig rig;
    ShellHeader header(*rig.language);
    header.setDisplayName(name);
    QTEST(header.findChild<QToolButton *>(QStringLiteral("headerProfile"))->text(), "buttonText");
    QCOMPARE(test::OutsideText::labelsReadingMarkup(header), QString());
}

QTEST_MAIN(TestAccountView)
#include "tst_accountview.moc"
