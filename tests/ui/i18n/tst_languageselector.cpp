#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageSelector.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm::ui;

class TestLanguageSelector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sizedAsTheSharedPolicySizes_data();
    void sizedAsTheSharedPolicySizes();
    void pickingAnOptionChangesTheLanguage();
};

void TestLanguageSelector::sizedAsTheSharedPolicySizes_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("default text, no sheet") << 16 << QString();
    QTest::newRow("small text") << 13 << QString();
    QTest::newRow("large text under a padded sheet")
        << 22 << QStringLiteral("QComboBox { padding: 4px 28px 4px 10px; border: 1px solid gray; }");
    QTest::newRow("a sheet's minimum width over the characters")
        << 16 << QStringLiteral("QComboBox { padding: 6px 10px; min-width: 160px; }");
}

// The selector reaches the size the character-count policy gives any other
// language box (the settings' caption language uses it), without that policy.
void TestLanguageSelector::sizedAsTheSharedPolicySizes() {
    QFETCH(int, pixels);
    QFETCH(QString, styleSheet);

    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    QWidget window;
    QFont font = window.font();
    font.setPixelSize(pixels);
    window.setFont(font);
    window.setStyleSheet(styleSheet);
    LanguageSelector selector(language, &window);
    QComboBox shared(&window);
    LanguageSelector::addLanguages(shared);

    QCOMPARE(selector.count(), shared.count());
    QCOMPARE(selector.sizeHint(), shared.sizeHint());
    QCOMPARE(selector.minimumSizeHint(), shared.minimumSizeHint());
}

void TestLanguageSelector::pickingAnOptionChangesTheLanguage() {
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    LanguageSelector selector(language);
    QCOMPARE(selector.currentData().toString(), language.code());

    const int spanish = selector.findData(QStringLiteral("es"));
    QVERIFY(spanish >= 0);
    QSignalSpy changed(&language, &CurrentLanguage::changed);
    Q_EMIT selector.activated(spanish);
    QCOMPARE(language.code(), QStringLiteral("es"));
    QCOMPARE(changed.count(), 1);

    // A change made elsewhere (the settings view, the shell header) shows here.
    language.change(QStringLiteral("ja"));
    QCOMPARE(selector.currentData().toString(), QStringLiteral("ja"));
}

QTEST_MAIN(TestLanguageSelector)
#include "tst_languageselector.moc"
