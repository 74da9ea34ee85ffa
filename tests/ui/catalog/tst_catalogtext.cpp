// The price list's own texts: the catalog phrases per language with their
// fallbacks, the price unit labels, and one text node of the product copy
// localised.

#include "ui/catalog/CatalogText.h"
#include "ui/catalog/ProductTextLocaliser.h"

#include <QTest>

using namespace quolm::ui;

namespace {

// The English phrases are themselves the lookup keys, so they must match to the letter.
// everyPhraseHasItsSevenTexts checks just the phrases listed here: one added to the table is not
// covered until it is added here too.
const QStringList catalogPhrases{
    QStringLiteral("Find your service"),
    QStringLiteral("All prices in USD. Review the completion rules before ordering."),
    QStringLiteral("All services"),
    QStringLiteral("Squad carry"),
    QStringLiteral("Companions"),
    QStringLiteral("Fun Challenges"),
    QStringLiteral("Refresh to load the latest website prices."),
    QStringLiteral("Website checkout confirms the final configuration and price."),
    QStringLiteral("Continue on Quolm RARURI"),
    QStringLiteral("Unable to load current prices. Please retry."),
};

// English is left out because its text is the phrase itself, which the test would report as a
// missing translation.
const QStringList tableLanguages{QStringLiteral("zh-CN"), QStringLiteral("zh-TW"), QStringLiteral("es"),
                                 QStringLiteral("ja"),    QStringLiteral("ko"),    QStringLiteral("ms"),
                                 QStringLiteral("ru")};

} // namespace

// The functions under test are static and get the language with each call, so there is no fixture,
// and no slot prepares anything for another.
class TestCatalogText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogText_data();
    void catalogText();
    void everyPhraseHasItsSevenTexts();
    void priceUnitLabel_data();
    void priceUnitLabel();
    void localisesOneTextNode_data();
    void localisesOneTextNode();
};

void TestCatalogText::catalogText_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");

    QTest::newRow("zh-CN") << QStringLiteral("Find your service") << QStringLiteral("zh-CN")
                           << QStringLiteral("找到适合你的服务");
    QTest::newRow("zh-TW") << QStringLiteral("All services") << QStringLiteral("zh-TW")
                           << QStringLiteral("全部服務");
    QTest::newRow("ru") << QStringLiteral("Unable to load current prices. Please retry.")
                        << QStringLiteral("ru")
                        << QStringLiteral("Не удалось загрузить текущие цены. Повторите попытку.");
    QTest::newRow("ko keeps the brand") << QStringLiteral("Continue on Quolm RARURI") << QStringLiteral("ko")
                                        << QStringLiteral("Quolm RARURI에서 계속하기");
    QTest::newRow("English as it is")
        << QStringLiteral("Squad carry") << QStringLiteral("en") << QStringLiteral("Squad carry");
    // Price list is not among the catalog phrases, so its Russian text comes from the second
    // source, the design system's translations.
    QTest::newRow("other phrase: design-system translation")
        << QStringLiteral("Price list") << QStringLiteral("ru") << QStringLiteral("Прайс-лист");
    // With no text in either source the phrase comes back unchanged, so the caller still has
    // something readable to show.
    QTest::newRow("other phrase without a translation")
        << QStringLiteral("Service Rules") << QStringLiteral("ja") << QStringLiteral("Service Rules");
    QTest::newRow("language outside the table")
        << QStringLiteral("Squad carry") << QStringLiteral("de") << QStringLiteral("Squad carry");
    // Codes are compared exactly: zh-cn is not zh-CN, and like de it gets the English phrase.
    // Callers have to pass the code in its exact form.
    QTest::newRow("code in other case is another language")
        << QStringLiteral("Squad carry") << QStringLiteral("zh-cn") << QStringLiteral("Squad carry");
}

void TestCatalogText::catalogText() {
    QFETCH(QString, phrase);
    QFETCH(QString, language);
    QFETCH(QString, text);
    QCOMPARE(CatalogText::catalogText(phrase, language), text);
}

void TestCatalogText::everyPhraseHasItsSevenTexts() {
    for (const QString &language : tableLanguages) {
        // Started anew for each language, since the same text in two languages is no mistake.
        QSet<QString> seen;
        for (const QString &phrase : catalogPhrases) {
            const QString text = CatalogText::catalogText(phrase, language);
            // A missing row would not show by itself, because catalogText falls back to the
            // phrase. A text equal to the phrase is therefore the sign of a gap.
            QVERIFY2(!text.isEmpty() && text != phrase, qPrintable(language + QStringLiteral(": ") + phrase));
            // Two phrases with one text would be a row copied into the wrong place.
            QVERIFY2(!seen.contains(text), qPrintable(language + QStringLiteral(": ") + text));
            seen.insert(text);
        }
        // The brand is a name and has to survive in Latin letters, wherever the word order of the
        // language puts it.
        QVERIFY(CatalogText::catalogText(QStringLiteral("Continue on Quolm RARURI"), language)
                    .contains(QLatin1String("Quolm RARURI")));
    }
}

void TestCatalogText::priceUnitLabel_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("perOrder");
    QTest::addColumn<QString>("perPlayerHour");

    QTest::newRow("en") << QStringLiteral("en") << QStringLiteral("per order")
                        << QStringLiteral("per player / hour");
    QTest::newRow("zh-CN") << QStringLiteral("zh-CN") << QStringLiteral("每单")
                           << QStringLiteral("每人 / 小时");
    QTest::newRow("zh-TW") << QStringLiteral("zh-TW") << QStringLiteral("每單")
                           << QStringLiteral("每人 / 小時");
    QTest::newRow("es") << QStringLiteral("es") << QStringLiteral("por pedido")
                        << QStringLiteral("por jugador / hora");
    QTest::newRow("ja") << QStringLiteral("ja") << QStringLiteral("1注文あたり")
                        << QStringLiteral("1人 / 1時間");
    QTest::newRow("ko") << QStringLiteral("ko") << QStringLiteral("주문당") << QStringLiteral("1인 / 시간");
    QTest::newRow("ms") << QStringLiteral("ms") << QStringLiteral("setiap pesanan")
                        << QStringLiteral("setiap pemain / jam");
    QTest::newRow("ru") << QStringLiteral("ru") << QStringLiteral("за заказ")
                        << QStringLiteral("за игрока / час");
    // An unknown language gets the English label and not an empty one, so a price does not lose
    // its unit.
    QTest::newRow("outside the list: English")
        << QStringLiteral("de") << QStringLiteral("per order") << QStringLiteral("per player / hour");
    QTest::newRow("empty: English") << QString() << QStringLiteral("per order")
                                    << QStringLiteral("per player / hour");
}

void TestCatalogText::priceUnitLabel() {
    QFETCH(QString, language);
    QFETCH(QString, perOrder);
    QFETCH(QString, perPlayerHour);
    // The flag picks the unit: false for a price per order, true for one per player and hour.
    QCOMPARE(CatalogText::priceUnitLabel(language, false), perOrder);
    QCOMPARE(CatalogText::priceUnitLabel(language, true), perPlayerHour);
}

void TestCatalogText::localisesOneTextNode_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("localised");

    const QString ru = QStringLiteral("ru");
    QTest::newRow("ru: table entry") << ru << QStringLiteral("Package") << QStringLiteral("Пакет");
    // The word is found without the white space around it, which then comes back unchanged on both
    // sides, the no-break space included. Without it, neighbouring text nodes could run together.
    QTest::newRow("ru: white space around stays")
        << ru << QStringLiteral(" \n\u00a0Package\t ") << QStringLiteral(" \n\u00a0Пакет\t ");
    // Here the ending is translated along with the name: PC turns into ПК, which the title pattern
    // in the next row would leave alone.
    QTest::newRow("ru: full title from the table")
        << ru << QStringLiteral("Companion Duo — Delta Frontier (PC)")
        << QStringLiteral("Дуэт компаньонов — Delta Frontier (ПК)");
    // The package name in front of the dash is translated and the rest is copied as it is, so
    // Season 2 stays English.
    QTest::newRow("ru: any title of a carry or loot package")
        << ru << QStringLiteral("Loot Connect Challenge — Season 2")
        << QStringLiteral("Испытание «Линия лута» — Season 2");
    // Companion Duo is translated above as part of a full title; with another ending the whole
    // text stays, and is not translated in part.
    QTest::newRow("ru: companion packages have no title pattern")
        << ru << QStringLiteral("Companion Duo — Season 2") << QStringLiteral("Companion Duo — Season 2");
    QTest::newRow("ru: title pattern needs the spaced dash")
        << ru << QStringLiteral("Extraction Streak—Season 2") << QStringLiteral("Extraction Streak—Season 2");
    // The amount is carried over as written: 1.5M keeps its point and its M.
    QTest::newRow("ru: value in millions")
        << ru << QStringLiteral("More than 1.5M Rodo") << QStringLiteral("Более 1.5M Rodo");
    QTest::newRow("ru: value needs a number")
        << ru << QStringLiteral("More than M Rodo") << QStringLiteral("More than M Rodo");
    // The pattern has to cover the whole text. Matching a part would leave the last word in
    // English behind a Russian beginning.
    QTest::newRow("ru: value is the whole phrase")
        << ru << QStringLiteral("More than 1.5M Rodo each") << QStringLiteral("More than 1.5M Rodo each");
    // 1.5e3 is a number too, but the exponent form is not accepted as an amount.
    QTest::newRow("ru: value of digits only")
        << ru << QStringLiteral("More than 1.5e3M Rodo") << QStringLiteral("More than 1.5e3M Rodo");
    // Russian endings depend on the count: 12 takes успешных эвакуаций, 3 takes успешные
    // эвакуации. The next row gets its form from the table, so the table must be tried before the
    // pattern.
    QTest::newRow("ru: count of extractions")
        << ru << QStringLiteral("12 successful extractions") << QStringLiteral("12 успешных эвакуаций");
    QTest::newRow("ru: count in the table wins")
        << ru << QStringLiteral("3 successful extractions") << QStringLiteral("3 успешные эвакуации");
    QTest::newRow("ru: count needs digits") << ru << QStringLiteral("many successful extractions")
                                            << QStringLiteral("many successful extractions");
    // These are the Arabic-Indic digits for 12. A digit test that covers all of Unicode would
    // accept them.
    QTest::newRow("ru: count of ASCII digits only")
        << ru << QStringLiteral("١٢ successful extractions") << QStringLiteral("١٢ successful extractions");
    // The number moves behind the words: 7 raid played becomes Сыграно рейдов: 7, with the outer
    // spaces kept.
    QTest::newRow("ru: count of raids")
        << ru << QStringLiteral("  7 raid played ") << QStringLiteral("  Сыграно рейдов: 7 ");
    // %s is ordinary text in this entry, not a place for a number: it comes back as written, and
    // the next row, with 3 in its place, finds nothing.
    QTest::newRow("ru: %s entry as written")
        << ru << QStringLiteral("At least %s raid played") << QStringLiteral("Сыграно рейдов: не менее %s");
    QTest::newRow("ru: %s entry matches nothing else")
        << ru << QStringLiteral("At least 3 raid played") << QStringLiteral("At least 3 raid played");
    // Falls through to the design system's translations, as the same phrase does in catalogText.
    QTest::newRow("ru: design-system phrase")
        << ru << QStringLiteral("Price list") << QStringLiteral("Прайс-лист");
    QTest::newRow("ru: unknown text stays")
        << ru << QStringLiteral("Bring snacks.") << QStringLiteral("Bring snacks.");
    QTest::newRow("ru: blank stays") << ru << QStringLiteral(" \n ") << QStringLiteral(" \n ");
    QTest::newRow("zh-TW: design-system phrase with its spaces")
        << QStringLiteral("zh-TW") << QStringLiteral(" Price list ") << QStringLiteral(" 價目表 ");
    // Package has a Russian entry, as the first row shows, but for es the word is left as the
    // store wrote it.
    QTest::newRow("es: product copy is the store's own")
        << QStringLiteral("es") << QStringLiteral("Package") << QStringLiteral("Package");
    QTest::newRow("en: unchanged") << QStringLiteral("en") << QStringLiteral(" Price list ")
                                   << QStringLiteral(" Price list ");
}

void TestCatalogText::localisesOneTextNode() {
    QFETCH(QString, language);
    QFETCH(QString, value);
    QFETCH(QString, localised);
    QCOMPARE(ProductTextLocaliser::localise(value, language), localised);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file;
// without it the class's meta-object code would be missing when linking.
QTEST_GUILESS_MAIN(TestCatalogText)
#include "tst_catalogtext.moc"
