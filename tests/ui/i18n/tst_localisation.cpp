#include "support/ManualClock.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/Dictionary.h"
#include "ui/i18n/LanguageList.h"
#include "ui/i18n/LocaleFormat.h"
#include "ui/i18n/PanelLanguage.h"
#include "ui/i18n/PhraseBook.h"
#include "ui/i18n/TextTable.h"
#include "ui/i18n/Translator.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

QString translated(const QString &language, const QString &key, const QVariantMap &params = {}) {
    return Translator(Dictionary::load(language)).translate(key, params);
}

const QString nbsp(QChar(0x00A0));

} // namespace

class TestLocalisation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void translate_data();
    void translate();
    void deviceNoteExistsInEveryLanguage_data();
    void deviceNoteExistsInEveryLanguage();
    void storedLanguageIsResolvedAndWrittenBack_data();
    void storedLanguageIsResolvedAndWrittenBack();
    void changingTheLanguageStoresItAndTellsTheViews();
    void localeTags_data();
    void localeTags();
    void choosingALanguageSetsTheLocale_data();
    void choosingALanguageSetsTheLocale();
    void numbersFollowTheLanguage();
    void websiteLanguage();
    void panelLanguage_data();
    void panelLanguage();
    void textTableSpeaksEveryInterfaceLanguage();
    void phrasesOfTheClient_data();
    void phrasesOfTheClient();
    void phraseTablesAreSearchedInOrder();
    void money_data();
    void money();
    void datesAndTimes();
};

void TestLocalisation::translate_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("expected");

    QTest::newRow("placeholder filled")
        << "en"
        << "login.expires" << QVariantMap{{"minutes", 5}} << "Expires in about 5 minutes";
    QTest::newRow("missing parameter is empty")
        << "en"
        << "login.expires" << QVariantMap{} << "Expires in about  minutes";
    QTest::newRow("null parameter is empty")
        << "en"
        << "login.expires" << QVariantMap{{"minutes", QVariant::fromValue(nullptr)}}
        << "Expires in about  minutes";
    QTest::newRow("numbers are plain")
        << "en"
        << "messages.unreadTotal" << QVariantMap{{"count", 1234567}} << "1234567 unread";
    QTest::newRow("whole doubles are plain")
        << "en"
        << "messages.unreadTotal" << QVariantMap{{"count", 1e6}} << "1000000 unread";
    QTest::newRow("fractions are shortest")
        << "en"
        << "notifications.progressBody" << QVariantMap{{"progress", 0.1}} << "Service progress is now 0.1%.";
    QTest::newRow("inserted text is not scanned again")
        << "en"
        << "login.failed" << QVariantMap{{"code", "{other}"}, {"other", "x"}} << "Sign-in failed: {other}";
    QTest::newRow("several placeholders")
        << "en"
        << "notifications.messageBody" << QVariantMap{{"order", 1042}, {"sender", "Mira"}}
        << "Order #1042 · Mira sent you a new message. Open Quolm Raruri to view it.";
    QTest::newRow("account texts fall back to English") << "es"
                                                        << "account.logout" << QVariantMap{} << "Sign out";
    QTest::newRow("background settings fall back to English")
        << "es"
        << "settings.backgroundRun" << QVariantMap{} << "Run in background";
    QTest::newRow("chat texts are Spanish") << "es"
                                            << "chat.send" << QVariantMap{} << "Enviar";
    QTest::newRow("pre-sales texts are Spanish")
        << "es"
        << "presales.history" << QVariantMap{} << "Historial de la conversación";
    QTest::newRow("unknown language shows English") << "xx"
                                                    << "nav.home" << QVariantMap{} << "Home";
    QTest::newRow("unknown key comes back filled")
        << "en"
        << "nowhere.{thing} has {count}" << QVariantMap{{"thing", "x"}, {"count", 3}} << "nowhere.x has 3";
    QTest::newRow("braces without a name stay")
        << "en"
        << "nowhere {} {not-a-name} {a b} {" << QVariantMap{{"a", 1}} << "nowhere {} {not-a-name} {a b} {";
    QTest::newRow("doubled braces keep the outer pair")
        << "en"
        << "nowhere {{x}}" << QVariantMap{{"x", "y"}} << "nowhere {y}";
}

void TestLocalisation::translate() {
    QFETCH(QString, language);
    QFETCH(QString, key);
    QFETCH(QVariantMap, params);
    QFETCH(QString, expected);
    QCOMPARE(translated(language, key, params), expected);
}

void TestLocalisation::deviceNoteExistsInEveryLanguage_data() {
    QTest::addColumn<QString>("language");
    for (const UiLanguage &language : LanguageList::all())
        QTest::newRow(qPrintable(language.code)) << language.code;
}

void TestLocalisation::deviceNoteExistsInEveryLanguage() {
    QFETCH(QString, language);
    const QString english = QStringLiteral("Saved on this device. Applies immediately.");
    const QString text = translated(language, QStringLiteral("settings.deviceOnly"));
    if (language == QLatin1String("en"))
        QCOMPARE(text, english);
    else
        QVERIFY2(text != english && !text.isEmpty(), qPrintable(text));
    if (language == QLatin1String("es"))
        QCOMPARE(text, QStringLiteral("Se guarda en este dispositivo. Se aplica de inmediato."));
}

void TestLocalisation::storedLanguageIsResolvedAndWrittenBack_data() {
    QTest::addColumn<QString>("stored"); // "-" for no stored value
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown code") << "xx"
                                  << "en";
    QTest::newRow("nothing stored") << "-"
                                    << "en";
    QTest::newRow("wrong case") << "ZH-cn"
                                << "en";
    QTest::newRow("known code") << "es"
                                << "es";
    QTest::newRow("script code") << "zh-TW"
                                 << "zh-TW";
}

void TestLocalisation::storedLanguageIsResolvedAndWrittenBack() {
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    {
        Preferences preferences(path);
        if (stored != QLatin1String("-"))
            preferences.setValue(CurrentLanguage::preferenceKey, stored);
    }
    Preferences preferences(path);
    CurrentLanguage language(preferences);
    language.start();
    QCOMPARE(language.code(), expected);
    // Written back at once, so a fresh reader of the file already sees it.
    QCOMPARE(Preferences(path).value(CurrentLanguage::preferenceKey), std::optional<QString>(expected));
    QCOMPARE(language.translate(QStringLiteral("nav.home")),
             translated(expected, QStringLiteral("nav.home")));
}

void TestLocalisation::changingTheLanguageStoresItAndTellsTheViews() {
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
    CurrentLanguage language(preferences);
    language.start();
    QSignalSpy changed(&language, &CurrentLanguage::changed);

    language.change(QStringLiteral("es"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("es"));
    QCOMPARE(preferences.value(CurrentLanguage::preferenceKey), std::optional<QString>(QStringLiteral("es")));
    QCOMPARE(language.localeTag(), QStringLiteral("es-ES"));
    QCOMPARE(language.translate(QStringLiteral("chat.send")), QStringLiteral("Enviar"));

    language.change(QStringLiteral("es"));
    QCOMPARE(changed.count(), 1);

    language.change(QStringLiteral("klingon"));
    QCOMPARE(language.code(), QStringLiteral("en"));
    QCOMPARE(preferences.value(CurrentLanguage::preferenceKey), std::optional<QString>(QStringLiteral("en")));
    QCOMPARE(language.translate(QStringLiteral("chat.send")), QStringLiteral("Send"));
}

void TestLocalisation::localeTags_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("tag");
    QTest::newRow("en") << "en"
                        << "en-US";
    QTest::newRow("zh-CN") << "zh-CN"
                           << "zh-CN";
    QTest::newRow("zh-TW") << "zh-TW"
                           << "zh-TW";
    QTest::newRow("es") << "es"
                        << "es-ES";
    QTest::newRow("ja") << "ja"
                        << "ja-JP";
    QTest::newRow("ko") << "ko"
                        << "ko-KR";
    QTest::newRow("ms") << "ms"
                        << "ms-MY";
    QTest::newRow("ru") << "ru"
                        << "ru-RU";
    QTest::newRow("outside the list") << "de"
                                      << "en-US";
}

void TestLocalisation::localeTags() {
    QFETCH(QString, code);
    QFETCH(QString, tag);
    QCOMPARE(LanguageList::localeTag(code), tag);
}

void TestLocalisation::choosingALanguageSetsTheLocale_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QLocale::Language>("language");
    QTest::addColumn<QLocale::Script>("script");
    QTest::addColumn<QLocale::Territory>("territory");
    QTest::addColumn<QString>("january");
    QTest::newRow("en") << "en" << QLocale::English << QLocale::LatinScript << QLocale::UnitedStates
                        << "January";
    QTest::newRow("zh-CN") << "zh-CN" << QLocale::Chinese << QLocale::SimplifiedHanScript << QLocale::China
                           << QString::fromUtf8("一月");
    QTest::newRow("zh-TW") << "zh-TW" << QLocale::Chinese << QLocale::TraditionalHanScript << QLocale::Taiwan
                           << QString::fromUtf8("1月");
    QTest::newRow("es") << "es" << QLocale::Spanish << QLocale::LatinScript << QLocale::Spain << "enero";
    QTest::newRow("ja") << "ja" << QLocale::Japanese << QLocale::JapaneseScript << QLocale::Japan
                        << QString::fromUtf8("1月");
    QTest::newRow("ko") << "ko" << QLocale::Korean << QLocale::KoreanScript << QLocale::SouthKorea
                        << QString::fromUtf8("1월");
    QTest::newRow("ms") << "ms" << QLocale::Malay << QLocale::LatinScript << QLocale::Malaysia << "Januari";
    QTest::newRow("ru") << "ru" << QLocale::Russian << QLocale::CyrillicScript << QLocale::Russia
                        << QString::fromUtf8("января");
    QTest::newRow("outside the list")
        << "de" << QLocale::English << QLocale::LatinScript << QLocale::UnitedStates << "January";
}

void TestLocalisation::choosingALanguageSetsTheLocale() {
    QFETCH(QString, code);
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("preferences.ini")));
    CurrentLanguage language(preferences);
    QLocale::setDefault(QLocale::c());
    language.change(code);
    const QLocale locale;
    QTEST(locale.language(), "language");
    QTEST(locale.script(), "script");
    QTEST(locale.territory(), "territory");
    QTEST(locale.monthName(1), "january");
    QCOMPARE(locale.textDirection(), Qt::LeftToRight);
}

void TestLocalisation::numbersFollowTheLanguage() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    Preferences(path).setValue(CurrentLanguage::preferenceKey, QStringLiteral("ru"));
    Preferences preferences(path);
    CurrentLanguage language(preferences);
    QLocale::setDefault(QLocale::c());
    // The stored language applies from the start.
    language.start();
    QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1\u00a0234\u00a0567,5"));
    language.change(QStringLiteral("en"));
    QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1,234,567.5"));
    language.change(QStringLiteral("ru"));
    QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1\u00a0234\u00a0567,5"));
}

void TestLocalisation::websiteLanguage() {
    QCOMPARE(LanguageList::websiteLanguage(QStringLiteral("zh-CN")), QStringLiteral("zh-hans"));
    QCOMPARE(LanguageList::websiteLanguage(QStringLiteral("zh-TW")), QStringLiteral("zh-hant"));
    QCOMPARE(LanguageList::websiteLanguage(QStringLiteral("ms")), QStringLiteral("ms"));
}

void TestLocalisation::panelLanguage_data() {
    const QStringList about{"en", "es", "ja", "ko", "ms", "ru"};
    const QStringList captions{"en", "es", "ja", "ko", "ms"};
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("supported");
    QTest::addColumn<QString>("expected");
    QTest::newRow("traditional by region") << "ZH-hk" << captions << "zh-TW";
    QTest::newRow("traditional by script") << "zh-Hant-MO" << captions << "zh-TW";
    QTest::newRow("simplified by default") << "zh" << captions << "zh-CN";
    QTest::newRow("simplified by region") << "zh-SG" << about << "zh-CN";
    QTest::newRow("base of a tag") << "es-ES" << about << "es";
    QTest::newRow("russian in the about panel") << "ru-RU" << about << "ru";
    QTest::newRow("russian in the caption panel") << "ru" << captions << "en";
    QTest::newRow("unsupported") << "pt-BR" << about << "en";
    QTest::newRow("empty") << "" << about << "en";
}

void TestLocalisation::panelLanguage() {
    QFETCH(QString, tag);
    QFETCH(QStringList, supported);
    QFETCH(QString, expected);
    QCOMPARE(PanelLanguage::normalise(tag, supported), expected);
}

namespace {

enum class Sample { Own, Shared, Count };

// Each language's own words differ, so a text shown in the wrong language
// cannot pass for the right one.
constexpr TextTable<Sample> sample({
    {Sample::Own,
     {.en = "en",
      .zhCN = "zh-CN",
      .zhTW = "zh-TW",
      .es = "es",
      .ja = "ja",
      .ko = "ko",
      .ms = "ms",
      .ru = "ru"}},
    {Sample::Shared,
     {.en = "English",
      .zhCN = "简体",
      .zhTW = Phrase::sameAs(TextLanguage::zhCN),
      .es = "Español",
      .ja = "日本語",
      .ko = "한국어",
      .ms = "Melayu",
      .ru = Phrase::sameAs(TextLanguage::en)}},
});

} // namespace

// Missing, misplaced or empty texts do not compile (TextTable.h); what is left
// to check at run time is that the table's languages are the interface
// languages and that a code finds its own column.
void TestLocalisation::textTableSpeaksEveryInterfaceLanguage() {
    QStringList interfaceCodes;
    for (const UiLanguage &language : LanguageList::all())
        interfaceCodes.append(language.code);
    QStringList tableCodes = Translations::codes();
    QCOMPARE(tableCodes.size(), interfaceCodes.size());
    tableCodes.sort();
    interfaceCodes.sort();
    QCOMPARE(tableCodes, interfaceCodes);

    for (const QString &code : interfaceCodes)
        QCOMPARE(sample.text(code, Sample::Own), code);
    QCOMPARE(sample.text(QStringLiteral("zh-TW"), Sample::Shared), QString::fromUtf8("简体"));
    QCOMPARE(sample.text(QStringLiteral("ru"), Sample::Shared), QStringLiteral("English"));
    QCOMPARE(sample.text(QStringLiteral("ja"), Sample::Shared), QString::fromUtf8("日本語"));
    // A code outside the interface languages reads English.
    QCOMPARE(sample.text(QStringLiteral("pt"), Sample::Own), QStringLiteral("en"));
    QCOMPARE(sample.text(QString(), Sample::Shared), QStringLiteral("English"));
}

void TestLocalisation::phrasesOfTheClient_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");
    QTest::newRow("english unchanged") << "Price list"
                                       << "en"
                                       << "Price list";
    QTest::newRow("simplified chinese") << "Price list"
                                        << "zh-CN"
                                        << "价目表";
    QTest::newRow("russian") << "Price list"
                             << "ru"
                             << "Прайс-лист";
    QTest::newRow("language without tables") << "Price list"
                                             << "xx"
                                             << "Price list";
    QTest::newRow("phrase without tables") << "Quolm RARURI"
                                           << "ja"
                                           << "Quolm RARURI";
}

void TestLocalisation::phrasesOfTheClient() {
    QFETCH(QString, phrase);
    QFETCH(QString, language);
    QFETCH(QString, expected);
    QCOMPARE(PhraseBook::designSystem().translate(phrase, language), expected);
}

void TestLocalisation::phraseTablesAreSearchedInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phrases.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({
      "main": {"Alpha": ["main-zh", "", "main-es", "main-ja", "main-ko", "main-ms", "main-ru"]},
      "navigation": {"Alpha": {"zh-TW": "nav-tw", "ru": "nav-ru"}, "Beta": {"ru": "nav-beta"}},
      "mirror": {"Alpha": {"zh-TW": "mirror-tw", "de": "mirror-de"}, "Beta": {"ru": "mirror-beta", "ko": "mirror-ko"}}
    })");
    file.close();
    const PhraseBook book = PhraseBook::load(path);
    QCOMPARE(book.translate(QStringLiteral("Alpha"), QStringLiteral("ru")), QStringLiteral("main-ru"));
    QCOMPARE(book.translate(QStringLiteral("Alpha"), QStringLiteral("zh-TW")), QStringLiteral("nav-tw"));
    QCOMPARE(book.translate(QStringLiteral("Alpha"), QStringLiteral("de")), QStringLiteral("mirror-de"));
    QCOMPARE(book.translate(QStringLiteral("Beta"), QStringLiteral("ru")), QStringLiteral("nav-beta"));
    QCOMPARE(book.translate(QStringLiteral("Beta"), QStringLiteral("ko")), QStringLiteral("mirror-ko"));
    QCOMPARE(book.translate(QStringLiteral("Beta"), QStringLiteral("ms")), QStringLiteral("Beta"));
    QCOMPARE(book.translate(QStringLiteral("Alpha"), QStringLiteral("en")), QStringLiteral("Alpha"));
}

void TestLocalisation::money_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dollars") << "en" << 1234.5 << "USD"
                             << "USD" + nbsp + "1,234.50";
    QTest::newRow("at most two fraction digits") << "en" << 19.999 << "USD"
                                                 << "USD" + nbsp + "20.00";
    QTest::newRow("lower-case code") << "en" << 5.0 << "eur"
                                     << "EUR" + nbsp + "5.00";
    QTest::newRow("negative") << "en" << -5.0 << "USD"
                              << "-USD" + nbsp + "5.00";
    QTest::newRow("yen has no minor unit") << "en" << 1200.0 << "JPY"
                                           << "JPY" + nbsp + "1,200";
    QTest::newRow("yen rounds to whole yen") << "en" << 1200.5 << "JPY"
                                             << "JPY" + nbsp + "1,201";
    QTest::newRow("yen") << "en" << 1999.0 << "JPY"
                         << "JPY" + nbsp + "1,999";
    QTest::newRow("lower-case yen has no minor unit either") << "en" << 1999.0 << "jpy"
                                                             << "JPY" + nbsp + "1,999";
    QTest::newRow("negative yen") << "en" << -1999.4 << "JPY"
                                  << "-JPY" + nbsp + "1,999";
    QTest::newRow("franc of Central Africa") << "en" << 25000.0 << "XAF"
                                             << "XAF" + nbsp + "25,000";
    QTest::newRow("cents") << "en" << 19.99 << "USD"
                           << "USD" + nbsp + "19.99";
    QTest::newRow("a negative that rounds to zero has no sign") << "en" << -0.004 << "USD"
                                                                << "USD" + nbsp + "0.00";
    QTest::newRow("dinar rounds half up to three digits") << "en" << 1.2345 << "KWD"
                                                          << "KWD" + nbsp + "1.235";
    QTest::newRow("dinar keeps its three digits") << "en" << 1.5 << "KWD"
                                                  << "KWD" + nbsp + "1.500";
    QTest::newRow("negative dinar") << "en" << -1.2345 << "BHD"
                                    << "-BHD" + nbsp + "1.235";
    QTest::newRow("dinar in russian") << "ru" << 1234.5 << "TND"
                                      << "1" + nbsp + "234,500" + nbsp + "TND";
    QTest::newRow("russian places the code after") << "ru" << 1234.5 << "USD"
                                                   << "1" + nbsp + "234,50" + nbsp + "USD";
    QTest::newRow("rejected code") << "en" << 1234.5 << "US$"
                                   << "US$ 1234.50";
    QTest::newRow("rejected long code") << "ru" << 7.0 << "EURO"
                                        << "EURO 7.00";
    QTest::newRow("rejected code keeps two decimals whatever it names") << "en" << 1999.0 << "JP\u00a5"
                                                                        << "JP\u00a5 1999.00";
}

void TestLocalisation::money() {
    QFETCH(QString, language);
    QFETCH(double, amount);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QCOMPARE(LocaleFormat(language).money(amount, code), expected);
}

void TestLocalisation::datesAndTimes() {
    const QDateTime morning(QDate(2026, 12, 14), QTime(9, 5), Qt::LocalTime);
    const QDateTime evening(QDate(2026, 12, 14), QTime(21, 30), Qt::LocalTime);
    const LocaleFormat english(QStringLiteral("en"));
    QCOMPARE(english.date(morning), QStringLiteral("Dec 14, 2026"));
    QCOMPARE(english.time(morning), QStringLiteral("09:05 AM"));
    QCOMPARE(english.dateTime(evening), QStringLiteral("Dec 14, 2026 · 09:30 PM"));
    QCOMPARE(english.date(QDateTime()), QString());

    const LocaleFormat japanese(QStringLiteral("ja"));
    QCOMPARE(japanese.date(morning), QStringLiteral("2026年12月14日"));
    QCOMPARE(japanese.time(morning), QStringLiteral("09:05"));
    QCOMPARE(LocaleFormat(QStringLiteral("ru")).date(morning), QStringLiteral("14 дек. 2026 г."));

    test::ManualClock sameDay(
        QDateTime(QDate(2026, 12, 14), QTime(23, 59), Qt::LocalTime).toMSecsSinceEpoch());
    test::ManualClock nextDay(QDateTime(QDate(2026, 12, 15), QTime(0, 1), Qt::LocalTime).toMSecsSinceEpoch());
    QCOMPARE(english.recentTime(morning, sameDay), QStringLiteral("09:05 AM"));
    QCOMPARE(english.recentTime(morning, nextDay), QStringLiteral("Dec 14"));
    QCOMPARE(japanese.recentTime(morning, nextDay), QStringLiteral("12月14日"));
}

QTEST_GUILESS_MAIN(TestLocalisation)
#include "tst_localisation.moc"
