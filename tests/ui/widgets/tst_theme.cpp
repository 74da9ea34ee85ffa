#include "ui/widgets/Palette.h"
#include "ui/widgets/Theme.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QTest>

using namespace quolm::ui;

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
    void unknownTokenStaysVisible();
    void shippedSheetsUseOnlyPaletteTokens();
    void embeddedFontsAreTheFamiliesNamed();
};

void TestTheme::render_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<double>("root");
    QTest::addColumn<QString>("expected");
    QTest::newRow("token before punctuation")
        << "QWidget{color:@accent;}" << 16.0 << "QWidget{color:#FF6B3D;}";
    QTest::newRow("token at the end") << "color: @danger" << 16.0 << "color: #F0524F";
    QTest::newRow("longer name over its prefix")
        << "color: @textMuted; background: @text;" << 16.0 << "color: #9AA3B2; background: #E9ECF1;";
    QTest::newRow("tokens in a gradient")
        << "qlineargradient(x1:0, stop:0 @surfaceRaised, stop:1 @accentHover)" << 16.0
        << "qlineargradient(x1:0, stop:0 #1E232C, stop:1 #FF8459)";
    QTest::newRow("rem and colour together") << "border: 0.125rem solid @border; font-size: 1.25rem;" << 20.0
                                             << "border: 3px solid #2A303B; font-size: 25px;";
    QTest::newRow("ids and plain hex untouched")
        << "QLabel#accent { color: #123456; }" << 16.0 << "QLabel#accent { color: #123456; }";
}

void TestTheme::render() {
    QFETCH(QString, sheet);
    QFETCH(double, root);
    QFETCH(QString, expected);
    QStringList unknown;
    QCOMPARE(Theme::render(sheet, root, &unknown), expected);
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u',')));
}

// A misspelt token must be reported, and must not turn into an empty value
// that Qt would quietly accept.
void TestTheme::unknownTokenStaysVisible() {
    QStringList unknown;
    const QString result =
        Theme::render(QStringLiteral("color: @acent; border: 1px solid @border-hover;"), 16, &unknown);
    // "@border-hover" is not "@border" followed by "-hover".
    QCOMPARE(unknown, (QStringList{QStringLiteral("acent"), QStringLiteral("border-hover")}));
    QVERIFY(result.contains(QLatin1String("@acent;")));
}

// The sheets the client ships name only tokens the palette has, and once
// rendered carry no colour outside the palette.
void TestTheme::shippedSheetsUseOnlyPaletteTokens() {
    QStringList sources;
    for (const char *path :
         {":/quolm/theme/base.qss", ":/quolm/theme/signin.qss", ":/quolm/theme/shell.qss",
          ":/quolm/theme/settings.qss", ":/quolm/theme/orders.qss", ":/quolm/theme/composer.qss",
          ":/quolm/theme/account.qss", ":/quolm/theme/messages.qss", ":/quolm/theme/chat.qss",
          ":/quolm/theme/catalog.qss", ":/quolm/theme/support.qss", ":/quolm/theme/voicedock.qss",
          ":/quolm/theme/voice.qss"}) {
        QFile file(QString::fromLatin1(path));
        QVERIFY2(file.open(QIODevice::ReadOnly), path);
        sources.append(QString::fromUtf8(file.readAll()));
    }
    QStringList unknown;
    const QString rendered = Theme::render(sources.join(u'\n'), 16, &unknown);
    QVERIFY2(unknown.isEmpty(), qPrintable(unknown.join(u',')));
    QVERIFY(!rendered.contains(u'@'));
    // The start styles the sign-in screen only; the views after sign-in
    // bring the rest, in the same cascade order.
    const QString firstView = Theme::render(sources.mid(0, 2).join(u'\n'), 16) + u'\n';
    QCOMPARE(Theme::styleSheet(16), firstView);
    Theme::addSignedInSheets();
    QCOMPARE(Theme::styleSheet(16), rendered + u'\n');

    QStringList paletteColours;
    for (const palette::Token &token : palette::tokens)
        paletteColours.append(token.colour.name(QColor::HexRgb).toUpper());
    static const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{6}\\b"));
    auto matches = hex.globalMatch(rendered);
    int colours = 0;
    while (matches.hasNext()) {
        const QString colour = matches.next().captured(0);
        QVERIFY2(paletteColours.contains(colour), qPrintable(colour));
        ++colours;
    }
    QVERIFY(colours > 0);
}

// The theme loads an embedded file only when the desktop lacks its family,
// so the table must name every embedded file with the family it really
// holds.
void TestTheme::embeddedFontsAreTheFamiliesNamed() {
    QStringList embedded;
    QDirIterator files(QStringLiteral(":/quolm/fonts"), {QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    while (files.hasNext())
        embedded.append(files.next());
    QStringList named;
    for (const Theme::EmbeddedFont &font : Theme::embeddedFonts) {
        const QString file = QString::fromLatin1(font.file);
        named.append(file);
        const int id = QFontDatabase::addApplicationFont(file);
        QVERIFY2(id >= 0, qPrintable(file));
        // A weight may also carry its older family name ("Inter Semi Bold").
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY2(families.contains(QString::fromLatin1(font.family)), qPrintable(families.join(u',')));
    }
    embedded.sort();
    named.sort();
    QCOMPARE(named, embedded);
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
