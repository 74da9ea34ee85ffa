// The dialog that asks for the account password before Google is unlinked:
// its texts in each interface language, how it stands over its window, and
// that it answers once whatever ends it.

#include "harness/AwaitTask.h"
#include "ui/account/PasswordConfirmDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

QLineEdit *fieldOf(const QWidget &window) {
    return window.findChild<QLineEdit *>(QStringLiteral("passwordConfirmField"));
}

} // namespace

class TestPasswordConfirmDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void speaksTheLanguage_data();
    void speaksTheLanguage();
    void asksOverItsWindow();
    void goneUnansweredIsACancel();
};

void TestPasswordConfirmDialog::speaksTheLanguage_data() {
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

void TestPasswordConfirmDialog::speaksTheLanguage() {
    QFETCH(QString, language);
    QWidget window;
    PasswordConfirmDialog dialog(language, &window);
    QTEST(dialog.accessibleName(), "name");
    auto *submit = dialog.findChild<QPushButton *>(QStringLiteral("passwordConfirmSubmit"));
    QTEST(submit->accessibleName(), "submit");
    // "&" stays a character on the button.
    QCOMPARE(submit->text(), submit->accessibleName().replace(QLatin1Char('&'), QStringLiteral("&&")));
    QLineEdit *field = fieldOf(dialog);
    QVERIFY(!field->accessibleName().isEmpty());
    QCOMPARE(field->maxLength(), PasswordConfirmDialog::maxPasswordLength);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
}

// Asking opens it modal over its window, sized for a narrow one, with the
// focus in the field.
void TestPasswordConfirmDialog::asksOverItsWindow() {
    QWidget window;
    window.resize(300, 500);
    window.show();
    auto asked = PasswordConfirmDialog::ask(&window, QStringLiteral("en"));
    auto *dialog = window.findChild<PasswordConfirmDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->panel()->width(), ModalDialog::widthFor(300));
    QCOMPARE(dialog->geometry(), window.geometry());
    QTRY_VERIFY(fieldOf(*dialog)->hasFocus());
    dialog->reject();
    QCOMPARE(test::awaitTask(std::move(asked)), std::optional<QString>());
}

void TestPasswordConfirmDialog::goneUnansweredIsACancel() {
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
    QTest::keyClicks(fieldOf(*window), QStringLiteral("secret"));
    // The window and its dialog go away with a password typed but not sent.
    window.reset();
    QVERIFY(answered);
    QCOMPARE(answer, std::optional<QString>());
}

QTEST_MAIN(TestPasswordConfirmDialog)
#include "tst_passwordconfirmdialog.moc"
