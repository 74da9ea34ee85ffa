// The account view of the main window against the stand-in services,
// offscreen: which account key the website's ids give, a website profile that
// cannot be read, and what a person does there: rename, link Google in the
// browser, unlink it with the password, sign out.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "ui/account/AccountStore.h"
#include "ui/account/PasswordConfirmDialog.h"
#include "ui/composer/DraftStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/signin/SignInController.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace quolm;
using namespace quolm::ui;

namespace {

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Stands in for the desktop's browser: the pages the client opens land here.
class BrowserStandIn final : public QObject {
    Q_OBJECT
public:
    // Kept in the order they were opened. init() empties the list, so a test can count its own
    // pages from zero.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// Qt Test calls the private slots in the order they are declared and runs init() and cleanup()
// around each data row, so each row gets its own start and stop of the fixture.
class AccountFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        Theme::install(*qApp);
        // From here QDesktopServices::openUrl() calls the slot named "open" instead of starting a
        // real browser. The slot is found by name at run time, so renaming it breaks this without
        // a compile error.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }

    void cleanupTestCase() {
        // The handlers are set for the whole process and refer to m_browser, so they are taken
        // back before that member goes.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void init() {
        m_browser.opened.clear();
        QString error;
        // When this check fails, Qt Test skips the test function instead of running it against a
        // client that did not start.
        QVERIFY2(m_app.start(&error), qPrintable(error));
    }

    void cleanup() { m_app.stop(); }

    void accountKeyFollowsTheWebsiteIds_data() {
        QTest::addColumn<QJsonObject>("setting");
        QTest::addColumn<bool>("identityKnown");
        QTest::addColumn<QString>("key");
        // The key expected when the identity gives no usable id: the id in the website profile
        // takes its place. Rows that leave wpUserId alone get 10452 from the demo account.
        const QString profileKey = QStringLiteral("website:10452");
        // Changes the identity's id and nothing else. It takes a QJsonValue so that a row can send
        // a number, a text or null.
        const auto identity = [](const QJsonValue &id) {
            return QJsonObject{{QStringLiteral("identityWpUserId"), id}};
        };
        // Digits in a string count as an id, and the identity goes before the profile: the key is
        // website:12, not website:10452.
        QTest::newRow("number as text")
            << identity(QStringLiteral("12")) << true << QStringLiteral("website:12");
        QTest::newRow("zero") << identity(0) << false << profileKey;
        QTest::newRow("negative") << identity(-1) << false << profileKey;
        // An id has to be a whole number. 1.5 is refused, not rounded to 1 or 2.
        QTest::newRow("fraction") << identity(1.5) << false << profileKey;
        QTest::newRow("not a number") << identity(QStringLiteral("abc")) << false << profileKey;
        // Up to 2^53 - 1 a double tells each whole number from its neighbours. At 2^53 that ends,
        // since 2^53 + 1 rounds to the same value, so this id could stand for two accounts and is
        // refused.
        QTest::newRow("2^53") << identity(9007199254740992.0) << false << profileKey;
        QTest::newRow("null") << identity(QJsonValue::Null) << false << profileKey;
        QTest::newRow("absent") << QJsonObject{{QStringLiteral("omitIdentityWpUserId"), true}} << false
                                << profileKey;
        // With both sources unusable there is nothing to fall back on, and the key stays empty.
        QTest::newRow("the website's id broken too")
            << QJsonObject{{QStringLiteral("identityWpUserId"), 0},
                           {QStringLiteral("wpUserId"), QStringLiteral("abc")}}
            << false << QString();
        // A double cannot hold 9007199254740993. It becomes 9007199254740992, so the limit of the
        // 2^53 row is tried here on the website's own id.
        QTest::newRow("the website's id past the safe range")
            << QJsonObject{{QStringLiteral("omitIdentityWpUserId"), true},
                           {QStringLiteral("wpUserId"), 9007199254740993.0}}
            << false << QString();
    }

    void accountKeyFollowsTheWebsiteIds() {
        QFETCH(QJsonObject, setting);
        QFETCH(bool, identityKnown);
        // Set before the sign-in, so that the first answers the client reads already carry the
        // row's ids.
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/account"), json(setting)).status, 200);
        m_app.signIn();
        AccountStore &account = m_app.ui().account();
        // Most rows take their key from the profile, so the key is compared only once the profile
        // is there.
        QTRY_VERIFY(account.websiteProfile().has_value());
        QTRY_COMPARE(account.identityId().has_value(), identityKnown);
        QTEST(account.accountKey(), "key");
        // A failed identity says nothing in the account view.
        QCOMPARE(account.message(), AccountMessage());
    }

    void unreadableWebsiteProfileIsSaidInEnglish_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("zh-CN") << "zh-CN";
    }

    // Runs once in each language: the account message is the same English sentence in both, while
    // the Google line follows the chosen language.
    void unreadableWebsiteProfileIsSaidInEnglish() {
        QFETCH(QString, language);
        m_app.ui().language().change(language);
        // Method and path limit the fault to the profile request. The identity is still answered,
        // which is what the key below rests on.
        const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("GET")},
                                {QStringLiteral("path"), QStringLiteral("/api/v1/account/website-profile")},
                                {QStringLiteral("status"), 503},
                                {QStringLiteral("times"), 0}};
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/faults"), json(fault)).status, 200);
        m_app.signIn();
        // The identity alone still gives the key.
        QTRY_COMPARE(m_app.ui().account().accountKey(), QStringLiteral("website:10452"));
        m_app.shell().switchView(ShellView::Profile);
        QTRY_COMPARE(
            text("accountMessage"),
            QStringLiteral("Website account details are temporarily unavailable. Please try again."));
        // The expected text is looked up in the language of the row, so this line differs between
        // the two rows while the message above does not.
        QCOMPARE(text("accountGoogleState"),
                 m_app.ui().language().translate(QStringLiteral("account.notRead")));
    }

    // What a person does in the account view, start to end.
    void renameLinkUnlinkAndSignOut() {
        // The account has to start without Google, or the button would offer to unlink and no
        // consent page would open.
        QCOMPARE(
            m_app.services().send("POST", QStringLiteral("/dev/account"), R"({"googleLinked":false})").status,
            200);
        m_app.signIn();
        m_app.shell().switchView(ShellView::Profile);
        QTRY_COMPARE(text("accountDisplayName"), QStringLiteral("Dana Demo"));

        // A new display name, shown everywhere once saved.
        auto *name = child<QLineEdit>("accountDisplayNameEdit");
        // Selected first, so that typing replaces "Dana Demo" instead of adding to it.
        name->selectAll();
        // The spaces around the name are typed on purpose. The saved name below is "Kestrel Fan"
        // without them.
        QTest::keyClicks(name, QStringLiteral("  Kestrel Fan "));
        child<QPushButton>("accountSaveDisplayName")->click();
        QTRY_COMPARE(text("accountMessage"), QStringLiteral("Display name updated."));
        QCOMPARE(text("accountDisplayName"), QStringLiteral("Kestrel Fan"));
        // The header button shows the first letter of the display name, so K proves that the new
        // name reached the header too.
        QCOMPARE(child<QToolButton>("headerProfile")->text(), QStringLiteral("K"));
        // The saved name is what the field holds now, so there is nothing to send, and a click on
        // a disabled button does nothing.
        QVERIFY(!child<QPushButton>("accountSaveDisplayName")->isEnabled());

        // Google: the client opens the consent page; the person approves
        // it in the browser and comes back to the window.
        QCOMPARE(text("accountGoogleState"), QStringLiteral("Not linked"));
        child<QPushButton>("accountGoogleButton")->click();
        QTRY_COMPARE(m_browser.opened.size(), 1);
        QTRY_COMPARE(text("accountMessage"),
                     QStringLiteral("Complete Google authorization in your browser."));
        const QUrl consent = m_browser.opened.constFirst();
        // The trailing slash is cut from the base address because the path brings its own. The
        // question mark at the end requires that the launch address carries a query.
        QVERIFY2(consent.toString().startsWith(m_app.services().baseUrl().toString(QUrl::StripTrailingSlash) +
                                               QStringLiteral("/api/v1/auth/social/launch?")),
                 qPrintable(consent.toString()));
        // Loads the page as the browser would before the form on it is sent.
        QCOMPARE(m_app.services().send("GET", consent).status, 200);
        QUrlQuery approval;
        approval.addQueryItem(QStringLiteral("email"), QStringLiteral("kestrel.fan@gmail.test"));
        // The form goes to the very address the client opened, query included. The email in it is
        // the one the view names afterwards.
        approvePage(consent, approval.toString(QUrl::FullyEncoded).toUtf8());
        comeBackToTheWindow();
        QTRY_COMPARE(text("accountGoogleState"), QStringLiteral("Linked · kestrel.fan@gmail.test"));

        // Unlinking asks for the password; a wrong one is refused and keeps
        // the customer signed in.
        QCOMPARE(unlinkWith(QStringLiteral("not-the-password")),
                 QStringLiteral("Unlink failed: INVALID_PASSWORD"));
        // A wrong password is an answer about the unlinking only. It must not be taken for a
        // session that has ended.
        QCOMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedIn);
        QCOMPARE(unlinkWith(test::MainUiFixture::demoPassword), QStringLiteral("Google account unlinked."));
        QCOMPARE(text("accountGoogleState"), QStringLiteral("Not linked"));

        // Signing out from the view.
        child<QPushButton>("signOut")->click();
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        QCOMPARE(m_app.ui().account().accountKey(), QString());
    }

    // A draft outlives closing the window and a session that expired, and
    // leaves the device only when the customer signs out.
    void draftsLeaveWithASignOutOnly() {
        const QString account = QStringLiteral("website:10452");
        // The key names the order and its channel. The order is the one selected further down to
        // make the client send a request.
        const QString conversation = QStringLiteral("order:so_20418:team");
        m_app.signIn();
        QTRY_COMPARE(m_app.ui().account().accountKey(), account);
        m_app.ui().drafts().write(account, conversation, QStringLiteral("half a message"));

        // There is no wait between the write and the close, so the one file found next shows that
        // closing writes a pending draft.
        m_app.stopUi();
        QCOMPARE(draftFiles().size(), 1);
        m_app.startUi(true);
        // No sign-in comes before this: the key returns because the session itself outlived the
        // closed window.
        QTRY_COMPARE(m_app.ui().account().accountKey(), account);
        QCOMPARE(m_app.ui().drafts().read(account, conversation).text, QStringLiteral("half a message"));

        // Typed just before the session ends: written as it ends, not lost.
        m_app.ui().drafts().write(account, conversation, QStringLiteral("half a message, and more"));
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/auth/tokens"), R"({"action":"revoke","kind":"all"})")
                     .status,
                 200);
        // The client learns of the revoked tokens only from a refused request. Opening the order
        // gives it a reason to send one.
        m_app.ui().orders().selectOrder(QStringLiteral("so_20418"));
        m_app.shell().switchView(ShellView::Orders);
        QTRY_COMPARE(m_app.shell().signIn().errorCode(), QStringLiteral("SESSION_EXPIRED"));
        QCOMPARE(m_app.ui().account().accountKey(), QString());
        // The key is gone but the file stays. This is where an expired session differs from a
        // sign-out.
        QCOMPARE(draftFiles().size(), 1);
        m_app.signIn();
        QTRY_COMPARE(m_app.ui().account().accountKey(), account);
        QCOMPARE(m_app.ui().drafts().read(account, conversation).text,
                 QStringLiteral("half a message, and more"));

        m_app.shell().switchView(ShellView::Profile);
        child<QPushButton>("signOut")->click();
        QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
        QCOMPARE(draftFiles(), QStringList());
        // Asked with the key written out, since the store has no current account now. The text
        // must be gone from memory as well as from the disk.
        QCOMPARE(m_app.ui().drafts().read(account, conversation).text, QString());
        // Nothing written later brings it back.
        QTest::qWait(int(m_app.ui().drafts().writeCeiling().count()) + 200);
        QCOMPARE(draftFiles(), QStringList());
    }

private:
    // Searches the subfolders too and returns full paths, so a failed comparison names the files
    // that were left.
    QStringList draftFiles() const {
        QStringList files;
        QDirIterator it(m_app.draftsPath(), {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    }

    // Searches all levels below the layout by object name and gives nullptr when there is no such
    // widget of type T.
    template <typename T = QWidget> T *child(const char *name) const {
        return m_app.layout().findChild<T *>(QString::fromLatin1(name));
    }

    // Empty for a label that is missing or hidden, so a test reads only what a person could see.
    // isVisibleTo() asks about the label within the layout and does not need the window itself to
    // be on screen.
    QString text(const char *name) const {
        const QLabel *label = child<QLabel>(name);
        return label && label->isVisibleTo(&m_app.layout()) ? label->text() : QString();
    }

    void approvePage(const QUrl &page, const QByteArray &form) {
        QNetworkAccessManager network;
        QNetworkRequest request(page);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        // Declared after the manager, so the reply is destroyed first. The manager is its parent
        // and would otherwise delete it a second time.
        std::unique_ptr<QNetworkReply> reply(network.post(request, form));
        // The wait keeps the event loop running, which the reply needs in order to finish.
        QVERIFY(QTest::qWaitFor([&] { return reply->isFinished(); }, 15000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    // Another window takes the activation and hands it back, because activating a window that is
    // already active changes nothing and tells the client nothing.
    void comeBackToTheWindow() {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(&m_app.ui());
    }

    // Presses "Unlink Google", types the password and answers what the
    // message line says once the answer is in.
    QString unlinkWith(const QString &password) {
        // The same button links and unlinks. It asks for the password only while an account is
        // linked.
        child<QPushButton>("accountGoogleButton")->click();
        PasswordConfirmDialog *dialog = nullptr;
        // The lambda stores what it finds in dialog and also returns it as the condition, so the
        // wait ends as soon as the dialog exists.
        if (!QTest::qWaitFor([&] { return (dialog = m_app.layout().findChild<PasswordConfirmDialog *>()); }))
            return QStringLiteral("no password dialog");
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
        QTest::keyClicks(field, password);
        QTest::keyClick(field, Qt::Key_Return);
        // Both conditions count: the request must be over and a message must be showing, or the
        // text could be read too early.
        if (!QTest::qWaitFor(
                [&] { return !m_app.ui().account().busy() && !text("accountMessage").isEmpty(); }))
            return QStringLiteral("no answer");
        return text("accountMessage");
    }

    test::MainUiFixture m_app;
    BrowserStandIn m_browser;
};

QTEST_MAIN(AccountFlowTest)
#include "tst_accountflow.moc"
