// The account view against a loopback core API: the display-name rule, what
// a save shows when the server fails it, the busy flag, an answer after an
// account change, and what a person or assistive technology reads there.

#include "AccountViewRig.h"
#include "harness/AwaitTask.h"
#include "support/OutsideText.h"
#include "support/TestAnswers.h"
#include "support/TypedText.h"
#include "ui/account/PasswordConfirmDialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using test::RoutedApiServer;
using Rig = test::AccountViewRig;

// Runs the account view as a whole: keys and clicks go to real widgets, the store holds the typed
// text and the busy flag, and a loopback server answers the requests. A test that saves first sets
// the route for the answer, then has a profile loaded so that there is a current name, then edits
// and presses save. The save ends some time after the click, so its results are polled for, while
// things that must not happen get a fixed wait. Answers marked as held keep a save running for as
// long as a test needs to look at the state in between.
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
    void busyDisablesEveryAction();
    void answerAfterAnAccountChangeIsDropped();
    void everyControlIsNamed();
    void serverTextsShowAsWritten_data();
    void serverTextsShowAsWritten();
};

// The last column is what the request must carry, so it is filled just for the rows where saving
// is allowed. The rule works on the trimmed text: "  a  " comes down to one character and is too
// short, while "  Dana Demo " comes down to the name already set and has nothing to save.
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
    // Answers with the body it was sent as the new profile, so the name the view gets back is
    // exactly the one it sent.
    rig.server->route(Rig::profilePath, [](const RoutedApiServer::Request &request) {
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        return test::jsonAnswer(200, {{QStringLiteral("profile"), body}});
    });
    rig.serveProfile(Rig::websiteProfile(false));
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    QCOMPARE(edit->text(), QStringLiteral("Dana Demo"));
    QCOMPARE(rig.button("accountSaveDisplayName")->isEnabled(), false);
    // The old name is removed with a key press of its own, because the "nothing" row types no keys
    // and would otherwise leave "Dana Demo" in the field.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    // The store keeps the text untrimmed, spaces included. Trimming belongs to the save rule and
    // to the request, so the field never changes under the person typing.
    QCOMPARE(rig.store->editText(), typed);
    QCOMPARE(rig.button("accountSaveDisplayName")->isEnabled(), saveEnabled);
    // Enter in the field saves as the button does, under the same rule.
    QTest::keyClick(edit, Qt::Key_Return);
    if (!saveEnabled) {
        // A request that must not come cannot be polled for. The wait runs the event loop, so one
        // sent by mistake would have time to reach the server and be counted.
        QTest::qWait(50);
        QCOMPARE(rig.server->requestsTo(Rig::profilePath), 0);
        return;
    }
    QTRY_COMPARE(rig.message(), QStringLiteral("Display name updated."));
    const RoutedApiServer::Request request = rig.server->lastRequestTo(Rig::profilePath);
    QCOMPARE(request.method, QByteArray("PATCH"));
    // Compares the whole object and not just the one value, so a further field in the request
    // would fail here as well.
    QCOMPARE(QJsonDocument::fromJson(request.body).object(),
             QJsonObject({{QStringLiteral("displayName"), sent}}));
    QVERIFY(!rig.store->busy());
}

// The field takes 40 UTF-16 units. Starting from 39, the two-unit character would make 41 and is
// refused whole, and a plain "y" then still fits as the 40th while "z" does not.
void TestAccountView::displayNameInputNeverCutsACharacter() {
    Rig rig;
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    const QString start(39, QLatin1Char('x'));
    QTest::keyClicks(edit, start);
    // A character outside the basic plane is two units; only one fits.
    test::typeText(edit, QStringLiteral("\U0001F3AE"));
    QCOMPARE(edit->text(), start);
    QTest::keyClicks(edit, QStringLiteral("yz"));
    QCOMPARE(edit->text(), start + QLatin1Char('y'));
    // A paste keeps what fits of it, never half a pair.
    edit->setText(QString(38, QLatin1Char('x')));
    edit->end(false);
    // With 38 units in place, "a" makes 39 and the pair would make 41, so the paste stops there.
    // The "b" is dropped too, although it would fit by itself: what is kept is an unbroken start
    // of the pasted text.
    edit->insert(QStringLiteral("a\U0001F3AEb"));
    QCOMPARE(edit->text(), QString(38, QLatin1Char('x')) + QLatin1Char('a'));
    // The store must hold the shortened text, not what was pasted, since the save is made from the
    // store.
    QCOMPARE(rig.store->editText().size(), 39);
}

// The server's own code is shown when the body is JSON with a string under "error". An HTML page
// or a number there gives the general code instead, whatever the status is.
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
    rig.server->route(Rig::profilePath,
                      [status, body](const RoutedApiServer::Request &) { return Rig::raw(status, body); });
    rig.serveProfile(Rig::websiteProfile(false));
    rig.store->setEditText(QStringLiteral("New Name"));
    rig.button("accountSaveDisplayName")->click();
    // This relies on the click raising the busy flag before it returns. Otherwise the wait would
    // end at once and the message would be read before the answer came.
    QTRY_VERIFY(!rig.store->busy());
    QTEST(rig.message(), "shown");
    QCOMPARE(rig.child<QLabel>("accountMessage")->property("role").toString(), QStringLiteral("alert"));
    // The name shown stays the one the website has.
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana Demo"));
    // The rejected text stays in the field, so it can be corrected without typing it again.
    QCOMPARE(rig.child<QLineEdit>("accountDisplayNameEdit")->text(), QStringLiteral("New Name"));
}

void TestAccountView::savedNameShowsAndTheProfileReloads() {
    Rig rig;
    // The website keeps the name it is sent, in its own form.
    auto website = std::make_shared<QJsonObject>(Rig::websiteProfile(false));
    // Both routes share one object through the shared pointer. The save changes it, and the later
    // reload reads the changed name, as it would from a real site.
    rig.server->route(Rig::websiteProfilePath, [website](const RoutedApiServer::Request &) {
        return test::jsonAnswer(200, *website);
    });
    rig.server->route(Rig::profilePath, [website](const RoutedApiServer::Request &request) {
        const QString sent =
            QJsonDocument::fromJson(request.body).object().value(QStringLiteral("displayName")).toString();
        QJsonObject account = website->value(QStringLiteral("profile")).toObject();
        // Unlike trimming, simplified() also folds inner spaces, so "Dana  X" is stored as "Dana
        // X". That difference lets the checks below tell the name as typed from the name as
        // stored.
        account.insert(QStringLiteral("displayName"), sent.simplified());
        website->insert(QStringLiteral("profile"), account);
        return test::jsonAnswer(200, {{QStringLiteral("profile"), account}});
    });
    // This is the first of the two profile requests counted further down; the second has to come
    // from the save.
    test::awaitTask(rig.store->loadWebsiteProfile());
    // Attached after the first load, so entry 0 is a signal from the save and not from the loading
    // of "Dana Demo".
    QSignalSpy names(rig.store.get(), &AccountStore::displayNameChanged);
    rig.store->setEditText(QStringLiteral("Dana  X"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_COMPARE(rig.message(), QStringLiteral("Display name updated."));
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana X"));
    QCOMPARE(names.value(0).value(0).toString(), QStringLiteral("Dana X"));
    // The website profile is read again in the background, and the name the
    // customer typed stays in the field.
    QTRY_COMPARE(rig.server->requestsTo(Rig::websiteProfilePath), 2);
    // The count goes up when the server receives the request, before the view has handled the
    // answer. The extra wait lets the reloaded profile arrive, so the checks below see its effect.
    QTest::qWait(50);
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Dana X"));
    QCOMPARE(rig.child<QLineEdit>("accountDisplayNameEdit")->text(), QStringLiteral("Dana  X"));
    QVERIFY(!rig.button("accountSaveDisplayName")->isEnabled() ||
            rig.store->editText().trimmed() != "Dana X");
}

void TestAccountView::reloadKeepsANameBeingTyped() {
    Rig rig;
    rig.serveProfile(Rig::websiteProfile(false));
    auto *edit = rig.child<QLineEdit>("accountDisplayNameEdit");
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral(" Jr"));
    // The cursor stands behind " Jr" here, at position 12.
    const int cursor = edit->cursorPosition();
    test::awaitTask(rig.store->loadWebsiteProfile());
    QCOMPARE(edit->text(), QStringLiteral("Dana Demo Jr"));
    QCOMPARE(edit->cursorPosition(), cursor);
    // QLineEdit::setText clears the undo history and puts the cursor at the end, which is where it
    // already is. The text and cursor checks would therefore pass even if the reload wrote the
    // same text again; this one shows that the field was left alone.
    QVERIFY(edit->isUndoAvailable());
}

void TestAccountView::busyDisablesEveryAction() {
    Rig rig;
    rig.server->route(Rig::profilePath, [](const RoutedApiServer::Request &) {
        RoutedApiServer::Answer answer = test::jsonAnswer(200, {});
        // The held answer keeps the save unfinished until releaseHeld(), so the busy state can be
        // examined without racing the server.
        answer.held = true;
        return answer;
    });
    rig.serveProfile(Rig::websiteProfile(true));
    rig.store->setEditText(QStringLiteral("Someone Else"));
    rig.button("accountSaveDisplayName")->click();
    // Waits until the server has the request, so that there is an answer to release later.
    QTRY_COMPARE(rig.server->requestsTo(Rig::profilePath), 1);
    QVERIFY(rig.store->busy());
    for (const char *name : {"accountSaveDisplayName", "accountGoogleButton", "signOut"})
        QVERIFY2(!rig.button(name)->isEnabled(), name);
    // A second press while it runs sends nothing more.
    test::awaitTask(rig.actions->saveDisplayName());
    // The second save returned while the first was still held, so it gave up by itself instead of
    // queueing behind it.
    QCOMPARE(rig.server->requestsTo(Rig::profilePath), 1);
    QCOMPARE(rig.server->releaseHeld(), 1);
    QTRY_VERIFY(!rig.store->busy());
    // The save button is not in this list, because its state depends on the text in the field as
    // well as on the busy flag.
    for (const char *name : {"accountGoogleButton", "signOut"})
        QVERIFY2(rig.button(name)->isEnabled(), name);
}

void TestAccountView::answerAfterAnAccountChangeIsDropped() {
    Rig rig;
    // The answer is a failure on purpose: if it were still applied, "Update failed: X" would
    // appear in the message line, which is checked at the end.
    rig.server->route(Rig::profilePath, [](const RoutedApiServer::Request &) {
        RoutedApiServer::Answer answer =
            test::jsonAnswer(400, {{QStringLiteral("error"), QStringLiteral("X")}});
        answer.held = true;
        return answer;
    });
    rig.serveProfile(Rig::websiteProfile(false));
    rig.store->setEditText(QStringLiteral("Someone Else"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_COMPARE(rig.server->requestsTo(Rig::profilePath), 1);
    // The account changes while the answer is on its way.
    rig.api->advanceSessionGeneration();
    // The reset clears the text and lowers the busy flag at once, without waiting for the request
    // that is still open.
    rig.store->reset();
    QCOMPARE(rig.store->editText(), QString());
    QVERIFY(!rig.store->busy());
    // Released only after the reset, so the answer belongs to a save the store no longer knows. It
    // must neither bring back a message nor touch the busy flag.
    rig.server->releaseHeld();
    QTest::qWait(100);
    QCOMPARE(rig.message(), QString());
    QCOMPARE(rig.child<QLabel>("accountDisplayName")->text(), QStringLiteral("Not yet read"));
    QVERIFY(!rig.store->busy());
}

// What assistive technology reads for each control of the view and of the
// password dialog.
void TestAccountView::everyControlIsNamed() {
    Rig rig;
    rig.serveProfile(Rig::websiteProfile(true));
    // With a Google account linked, the button asks for the password first, which brings up the
    // dialog whose controls are checked along with the view's.
    rig.button("accountGoogleButton")->click();
    QTRY_VERIFY(rig.dialog());
    QStringList unnamed;
    for (QWidget *root : {static_cast<QWidget *>(rig.view.get()), static_cast<QWidget *>(rig.dialog())}) {
        const auto controls = root->findChildren<QWidget *>();
        for (QWidget *control : controls) {
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLineEdit *>(control))
                continue;
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
            // A control without an accessible interface counts as unnamed, and so does one whose
            // name is only spaces.
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(control->objectName());
        }
    }
    // A control that also lacks an object name adds an empty entry, so it still makes the list
    // differ.
    QCOMPARE(unnamed, QStringList());
    rig.dialog()->reject();
}

void TestAccountView::serverTextsShowAsWritten_data() {
    test::OutsideText::addRows();
}

void TestAccountView::serverTextsShowAsWritten() {
    QFETCH(QString, outside);
    Rig rig;
    // The outside text is used for the linked Google account here, and for the name and email
    // below, so three labels are tested with one profile.
    QJsonObject profile = Rig::websiteProfile(true, outside);
    QJsonObject account = profile.value(QStringLiteral("profile")).toObject();
    account.insert(QStringLiteral("displayName"), outside);
    account.insert(QStringLiteral("email"), outside + QStringLiteral("@x.test"));
    // QJsonObject hands out copies, so the changed account has to be put back or the profile would
    // keep its old name and email.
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
    rig.server->route(Rig::profilePath, [outside](const RoutedApiServer::Request &) {
        return test::jsonAnswer(400, {{QStringLiteral("error"), outside}});
    });
    rig.store->setEditText(QStringLiteral("Other"));
    rig.button("accountSaveDisplayName")->click();
    QTRY_VERIFY(!rig.store->busy());
    QCOMPARE(test::OutsideText::problem(rig.child<QLabel>("accountMessage"),
                                        QStringLiteral("Update failed: ") + outside),
             QString());
    // The check is made again after a switch to Russian and covers the labels of the whole view,
    // not just the four looked at by name.
    rig.language->change(QStringLiteral("ru"));
    QCOMPARE(test::OutsideText::labelsReadingMarkup(*rig.view), QString());
}

QTEST_MAIN(TestAccountView)
#include "tst_accountview.moc"
