// The account page and the header's profile button with names and addresses
// as the server sends them.

#include "support/OutsideText.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/shell/ShellHeader.h"
#include "ui/signin/SignedInPage.h"

#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace quolm;
using namespace quolm::ui;

class TestSignedInPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nameAndAddressShowAsWritten_data();
    void nameAndAddressShowAsWritten();
    void profileButtonShowsTheFirstCharacterAsWritten_data();
    void profileButtonShowsTheFirstCharacterAsWritten();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<CurrentLanguage> m_language;
};

void TestSignedInPage::initTestCase() {
    m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.ini")));
    m_language = std::make_unique<CurrentLanguage>(*m_preferences);
    m_language->start();
}

void TestSignedInPage::nameAndAddressShowAsWritten_data() {
    test::OutsideText::addRows();
}

void TestSignedInPage::nameAndAddressShowAsWritten() {
    QFETCH(QString, outside);
    SignedInPage page(*m_language);
    const QString email = outside + QStringLiteral("@example.test");
    page.setUser({{QStringLiteral("displayName"), outside}, {QStringLiteral("email"), email}});
    QCOMPARE(test::OutsideText::problem(page.findChild<QLabel *>(QStringLiteral("signedInName")), outside),
             QString());
    QCOMPARE(test::OutsideText::problem(page.findChild<QLabel *>(QStringLiteral("signedInEmail")), email),
             QString());
    // A new language renders the page again, still as written.
    m_language->change(QStringLiteral("ru"));
    m_language->change(QStringLiteral("en"));
    QCOMPARE(test::OutsideText::problem(page.findChild<QLabel *>(QStringLiteral("signedInName")), outside),
             QString());
    QCOMPARE(test::OutsideText::labelsReadingMarkup(page), QString());
}

void TestSignedInPage::profileButtonShowsTheFirstCharacterAsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("buttonText"); // a button reads "&&" as one "&"
    QTest::newRow("tag") << QStringLiteral("<b>x</b>") << QStringLiteral("<");
    QTest::newRow("ampersand") << QStringLiteral("& co") << QStringLiteral("&&");
    QTest::newRow("letter") << QStringLiteral("dana") << QStringLiteral("D");
}

void TestSignedInPage::profileButtonShowsTheFirstCharacterAsWritten() {
    QFETCH(QString, name);
    ShellHeader header(*m_language);
    header.setDisplayName(name);
    QTEST(header.findChild<QToolButton *>(QStringLiteral("headerProfile"))->text(), "buttonText");
    QCOMPARE(test::OutsideText::labelsReadingMarkup(header), QString());
}

QTEST_MAIN(TestSignedInPage)
#include "tst_signedinpage.moc"
