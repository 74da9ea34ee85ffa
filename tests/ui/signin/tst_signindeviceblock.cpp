#include "SignInScreenFixture.h"

#include "ui/signin/SignInDeviceBlock.h"
#include "ui/signin/SignInRecoveryPanel.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using quolm::test::flowExpiringIn;
using quolm::test::SignInScreenFixture;

// The device block: the user code, its expiry and countdown, recovery and going back.
class TestSignInDeviceBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }
    void expiryAndCountdown_data();
    void expiryAndCountdown();
    void countdownTicksFromTheClock();
    void withoutFlowCodeAndCopyWait();
    void copyPutsTheUserCodeOnTheClipboard();
    void recoveryOutcomes_data();
    void recoveryOutcomes();
    void expiredTextStays();
    void newDeviceCodeRestartsTheCountdown();
    void backPressedTwiceCancelsOnce();
};

void TestSignInDeviceBlock::expiryAndCountdown_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expiry");
    QTest::addColumn<QString>("countdown");
    QTest::newRow("ten minutes") << 600 << "Expires in about 10 minutes"
                                 << "10:00";
    QTest::newRow("one second over a minute rounds up") << 61 << "Expires in about 2 minutes"
                                                        << "1:01";
    QTest::newRow("under ten seconds pads") << 5 << "Expires in about 1 minutes"
                                            << "0:05";
}

void TestSignInDeviceBlock::expiryAndCountdown() {
    QFETCH(int, seconds);
    SignInScreenFixture s;
    s.showFlow(seconds);
    QTEST(s.text("signInExpiry"), "expiry");
    QTEST(s.text("signInRecoveryStatus"), "countdown");
    QCOMPARE(s.text("signInUserCode"), QStringLiteral("WXYZ-2345"));
}

void TestSignInDeviceBlock::countdownTicksFromTheClock() {
    SignInScreenFixture s;
    s.showFlow(600);
    s.clock.advance(1500);
    s.recovery()->setTickInterval(1);
    // Rounded up: 598.5 s left is still shown as 9:59.
    QTRY_COMPARE(s.text("signInRecoveryStatus"), QStringLiteral("9:59"));
    s.clock.advance(598'500);
    QTRY_COMPARE(s.text("signInRecoveryStatus"),
                 QStringLiteral("Authorization expired. Sign in again to request a new code."));
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInCheck")->isEnabled());
}

void TestSignInDeviceBlock::withoutFlowCodeAndCopyWait() {
    SignInScreenFixture s;
    s.show(SignInState::SigningIn);
    QCOMPARE(s.text("signInUserCode"), QStringLiteral("Preparing…"));
    QCOMPARE(s.text("signInExpiry"), QStringLiteral("Creating secure Device Flow…"));
    QVERIFY(!s.find<QPushButton>("signInCopyCode")->isEnabled());
    QVERIFY(!s.screen->findChild<QWidget *>(QStringLiteral("signInRecovery")));
    QCOMPARE(s.find<QLabel>("signInUserCode")->font().family(), QString::fromLatin1("JetBrains Mono"));
}

void TestSignInDeviceBlock::copyPutsTheUserCodeOnTheClipboard() {
    SignInScreenFixture s;
    s.showFlow(600);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(s.find<QPushButton>("signInCopyCode"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("WXYZ-2345"));
}

void TestSignInDeviceBlock::recoveryOutcomes_data() {
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("status");

    QTest::newRow("opened") << false << true << ""
                            << "10:00";
    QTest::newRow("open failed") << false << false << "LAUNCH_FAILED"
                                 << "Could not open your browser. Try again.";
    QTest::newRow("still pending") << true << true << "authorization_pending"
                                   << "Waiting for website approval. Complete authorization in your browser.";
    QTest::newRow("check failed") << true << false << "NETWORK_ERROR"
                                  << "Could not check authorization. Check your connection and try again.";
    QTest::newRow("server says expired") << true << false << "Failure: DEVICE_AUTH_EXPIRED"
                                         << "Authorization expired. Sign in again to request a new code.";
}

void TestSignInDeviceBlock::recoveryOutcomes() {
    QFETCH(bool, check);
    QFETCH(bool, succeeds);
    QFETCH(QString, answer);
    SignInScreenFixture s;
    s.showFlow(600);
    QSignalSpy reopen(s.screen.get(), &SignInScreen::reopenRequested);
    QSignalSpy checks(s.screen.get(), &SignInScreen::checkRequested);
    auto *button = s.find<QPushButton>(check ? "signInCheck" : "signInReopen");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(reopen.size() + checks.size(), 1);
    if (!check)
        QCOMPARE(reopen.first().first().toString(), flowExpiringIn(600).verificationUriComplete);
    else
        QCOMPARE(s.find<QPushButton>("signInCheck")->text(), QStringLiteral("Checking…"));
    // Only one action at a time.
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    s.recovery()->check();
    QCOMPARE(reopen.size() + checks.size(), 1);

    if (succeeds)
        s.recoverySucceeded(answer);
    else
        s.recoveryFailed(answer);
    QTEST(s.text("signInRecoveryStatus"), "status");
    QCOMPARE(s.recovery()->runningAction(), SignInRecoveryPanel::Action::None);
    QCOMPARE(s.find<QPushButton>("signInCheck")->text(), QStringLiteral("Check authorization"));
}

void TestSignInDeviceBlock::expiredTextStays() {
    const QString expired = QStringLiteral("Authorization expired. Sign in again to request a new code.");
    SignInScreenFixture s;
    s.showFlow(600);
    QTest::mouseClick(s.find<QPushButton>("signInCheck"), Qt::LeftButton);
    s.recoveryFailed(QStringLiteral("AUTH_FLOW_EXPIRED"));
    QCOMPARE(s.text("signInRecoveryStatus"), expired);

    // Neither the clock nor a late answer brings the countdown back.
    s.clock.advance(1000);
    s.recovery()->updateRemaining();
    s.recoverySucceeded(QStringLiteral("authorization_pending"));
    s.recoveryFailed(QStringLiteral("NETWORK_ERROR"));
    QCOMPARE(s.text("signInRecoveryStatus"), expired);
    QVERIFY(!s.find<QPushButton>("signInReopen")->isEnabled());
    QSignalSpy checks(s.screen.get(), &SignInScreen::checkRequested);
    s.recovery()->check();
    QCOMPARE(checks.size(), 0);
}

void TestSignInDeviceBlock::newDeviceCodeRestartsTheCountdown() {
    SignInScreenFixture s;
    s.showFlow(600);
    s.clock.advance(100'000);
    s.recovery()->updateRemaining();
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("8:20"));
    // The same flow reported again keeps its deadline.
    s.setFlow(flowExpiringIn(600));
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("8:20"));
    s.setFlow(flowExpiringIn(300, QStringLiteral("dev-2")));
    QCOMPARE(s.text("signInRecoveryStatus"), QStringLiteral("5:00"));
    QCOMPARE(s.screen->findChildren<SignInRecoveryPanel *>().size(), 1);
}

void TestSignInDeviceBlock::backPressedTwiceCancelsOnce() {
    SignInScreenFixture s;
    s.showFlow(600);
    QSignalSpy cancels(s.screen.get(), &SignInScreen::cancelRequested);
    auto *back = s.find<QPushButton>("signInBack");
    QCOMPARE(back->text(), QStringLiteral("← Back to account / email and password"));
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    back->click();
    QCOMPARE(cancels.size(), 1);
    QCOMPARE(back->text(), QStringLiteral("Returning…"));
    QVERIFY(!back->isEnabled());
    QVERIFY(!s.find<QPushButton>("signInCheck")->isEnabled());

    s.view.device.cancelling = false;
    s.render();
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(cancels.size(), 2);
}

QTEST_MAIN(TestSignInDeviceBlock)
#include "tst_signindeviceblock.moc"
