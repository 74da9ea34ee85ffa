#include "ui/i18n/Dictionary.h"
#include "ui/i18n/LanguageList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quolm::ui;

// Checks the language files as shipped: the faults a translator or a new view
// can introduce without any other test noticing.
class TestDictionaries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void filesAreKnownLanguagesAndAllEmbedded();
    void filesAreFlatTablesOfTexts_data();
    void filesAreFlatTablesOfTexts();
    void languagesStayInsideTheEnglishKeySpace_data();
    void languagesStayInsideTheEnglishKeySpace();
    void placeholdersMatchTheEnglishText_data();
    void placeholdersMatchTheEnglishText();
    void everyLanguageHasTheChatPresalesAndDeviceTexts_data();
    void everyLanguageHasTheChatPresalesAndDeviceTexts();
    void englishOnlyKeysAreTheOnesEachGroupLeavesOut();
    void languagesHaveExactlyTheirTexts_data();
    void languagesHaveExactlyTheirTexts();
    void checksFindTheFaultsOfABrokenDictionary_data();
    void checksFindTheFaultsOfABrokenDictionary();
    void keysLookedUpInTheCodeExist();

private:
    void addLanguageRows(bool withEnglish = true);

    QString m_sourceDir = QStringLiteral(QUOLM_SOURCE_DIR);
    QString m_dictionaryDir;
    QMap<QString, QJsonObject> m_files; // language code → raw file
    QHash<QString, QString> m_english;
};

namespace {

using Texts = QHash<QString, QString>;

const QStringList groups{"orders",        "voice",      "home",        "login",  "settings", "profile",
                         "account",       "status",     "messages",    "header", "support",  "nav",
                         "notifications", "connection", "translation", "chat",   "presales"};

QSet<QString> placeholders(const QString &text) {
    static const QRegularExpression name(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    QSet<QString> names;
    for (auto it = name.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Traditional Chinese, Spanish, Japanese, Korean and Malay show English for
// these keys; Russian and Simplified Chinese translate every key.
bool isEnglishOnlyInPartialLanguages(const QString &key) {
    const QString group = key.section(QLatin1Char('.'), 0, 0);
    const QString entry = key.section(QLatin1Char('.'), 1);
    // The account's sign-out texts and the activity notifications: whole groups.
    if (group == QLatin1String("account") || group == QLatin1String("notifications"))
        return true;
    // Settings: only language, appearance, text size and the note are
    // translated; app behaviour (background run) and notifications are not.
    static const QSet<QString> translatedSettings{
        "title",         "language",       "languageDesc", "deviceOnly",    "uiLanguage",
        "appearance",    "fontSize",       "fontSizeDesc", "fontSizeSmall", "fontSizeStandard",
        "fontSizeLarge", "fontSizeXLarge", "note"};
    if (group == QLatin1String("settings"))
        return !translatedSettings.contains(entry);
    // Of the status labels, the timeline's "order confirmed".
    if (group == QLatin1String("status"))
        return entry == QLatin1String("ORDER_CONFIRMED");
    // Orders: the next step of every status, every issue-report text
    // (categories included), the timeline and the team's capacity and presence.
    static const QSet<QString> nextSteps{
        "nextStep",           "nextDefault",       "nextPending",
        "nextContactPending", "nextDispatching",   "nextTeamReady",
        "nextInProgress",     "nextTargetReached", "nextAwaitingConfirmation",
        "nextCompleted",      "nextIssue",         "nextAfterSales",
        "nextCancelled",      "nextRefunded"};
    static const QSet<QString> orderDetails{"reportIssue", "timeline",         "timelineNow",
                                            "orderPlaced", "serviceStartedAt", "serviceCompletedAt",
                                            "notStarted",  "notCompleted",     "teamCapacity",
                                            "online",      "offline"};
    if (group == QLatin1String("orders"))
        return nextSteps.contains(entry) || orderDetails.contains(entry) ||
               entry.startsWith(QLatin1String("issue"));
    // Voice: the network strip, from "reconnecting" to packet loss, and the
    // global push-to-talk hotkey.
    static const QSet<QString> englishVoice{
        "stateReconnecting", "networkQuality", "networkUnknown",  "networkExcellent",    "networkGood",
        "networkAverage",    "networkPoor",    "networkVeryPoor", "networkDisconnected", "latency",
        "packetLoss",        "pttHotkey",      "pttHotkeyReady",  "pttHotkeyUnavailable"};
    if (group == QLatin1String("voice"))
        return englishVoice.contains(entry);
    return false;
}

bool isPartialLanguage(const QString &code) {
    return QStringList{"zh-TW", "es", "ja", "ko", "ms"}.contains(code);
}

bool isInEveryLanguage(const QString &key) {
    return key.startsWith(QLatin1String("chat.")) || key.startsWith(QLatin1String("presales.")) ||
           key == QLatin1String("settings.deviceOnly");
}

Texts textsOf(const QJsonObject &file) {
    Texts texts;
    for (auto it = file.constBegin(); it != file.constEnd(); ++it)
        texts.insert(it.key(), it.value().toString());
    return texts;
}

// What is wrong with the set of keys a language has. Russian and Simplified
// Chinese have a text for every English key; the five partial languages for
// every English key except the English-only ones, and none of those.
QStringList coverageProblems(const QString &language, const Texts &english, const Texts &texts) {
    QStringList problems;
    const bool partial = isPartialLanguage(language);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const bool expected = !(partial && isEnglishOnlyInPartialLanguages(it.key()));
        if (expected && texts.value(it.key()).trimmed().isEmpty())
            problems << it.key() + QStringLiteral(" has no text");
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (!english.contains(it.key()))
            problems << it.key() + QStringLiteral(" is not an English key");
        else if (partial && isEnglishOnlyInPartialLanguages(it.key()))
            problems << it.key() + QStringLiteral(" must show English");
    }
    problems.sort();
    return problems;
}

// Every placeholder of the English text is in the translation, and the
// translation has none that English lacks: a missing one drops a value, an
// extra one shows nothing.
QStringList placeholderProblems(const Texts &english, const Texts &texts) {
    QStringList problems;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QSet<QString> base = placeholders(english.value(it.key()));
        const QSet<QString> translated = placeholders(it.value());
        for (const QString &name : base - translated)
            problems << QStringLiteral("%1 lacks {%2}").arg(it.key(), name);
        for (const QString &name : translated - base)
            problems << QStringLiteral("%1 has {%2}, which English lacks").arg(it.key(), name);
    }
    problems.sort();
    return problems;
}

} // namespace

void TestDictionaries::initTestCase() {
    m_dictionaryDir = m_sourceDir + QStringLiteral("/src/resources/i18n");
    const QFileInfoList entries =
        QDir(m_dictionaryDir).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo &entry : entries) {
        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        QVERIFY2(document.isObject(), qPrintable(entry.fileName() + ": " + error.errorString()));
        m_files.insert(entry.completeBaseName(), document.object());
    }
    QVERIFY2(m_files.contains(QStringLiteral("en")), "the English base is missing");
    m_english = Dictionary::readFile(m_dictionaryDir + QStringLiteral("/en.json"));
}

void TestDictionaries::addLanguageRows(bool withEnglish) {
    QTest::addColumn<QString>("language");
    for (const QString &code : m_files.keys()) {
        if (withEnglish || code != LanguageList::english)
            QTest::newRow(qPrintable(code)) << code;
    }
}

void TestDictionaries::filesAreKnownLanguagesAndAllEmbedded() {
    for (const QString &code : m_files.keys())
        QVERIFY2(LanguageList::contains(code), qPrintable(code + ".json is not an interface language"));
    const QStringList embedded = QDir(Dictionary::defaultDirectory()).entryList(QDir::Files, QDir::Name);
    QStringList shipped;
    for (const QString &code : m_files.keys())
        shipped.append(code + ".json");
    QCOMPARE(embedded, shipped);
}

void TestDictionaries::filesAreFlatTablesOfTexts_data() {
    addLanguageRows();
}

void TestDictionaries::filesAreFlatTablesOfTexts() {
    QFETCH(QString, language);
    static const QRegularExpression keyShape(QStringLiteral("^([a-z]+)\\.[A-Za-z0-9_]+(\\.[A-Za-z0-9_]+)?$"));
    const QJsonObject file = m_files.value(language);
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        const QRegularExpressionMatch match = keyShape.match(it.key());
        QVERIFY2(match.hasMatch() && groups.contains(match.captured(1)), qPrintable(it.key()));
        QVERIFY2(it.value().isString() && !it.value().toString().trimmed().isEmpty(),
                 qPrintable(it.key() + " has no text"));
    }
}

void TestDictionaries::languagesStayInsideTheEnglishKeySpace_data() {
    addLanguageRows();
}

void TestDictionaries::languagesStayInsideTheEnglishKeySpace() {
    QFETCH(QString, language);
    const QJsonObject file = m_files.value(language);
    for (auto it = file.constBegin(); it != file.constEnd(); ++it)
        QVERIFY2(m_english.contains(it.key()), qPrintable(it.key() + " is not an English key"));
}

void TestDictionaries::placeholdersMatchTheEnglishText_data() {
    addLanguageRows();
}

void TestDictionaries::placeholdersMatchTheEnglishText() {
    QFETCH(QString, language);
    QCOMPARE(placeholderProblems(m_english, textsOf(m_files.value(language))).join(QLatin1Char('\n')),
             QString());
}

void TestDictionaries::everyLanguageHasTheChatPresalesAndDeviceTexts_data() {
    addLanguageRows();
}

void TestDictionaries::everyLanguageHasTheChatPresalesAndDeviceTexts() {
    QFETCH(QString, language);
    const QJsonObject file = m_files.value(language);
    for (auto it = m_english.cbegin(); it != m_english.cend(); ++it) {
        if (isInEveryLanguage(it.key()))
            QVERIFY2(file.contains(it.key()), qPrintable(it.key() + " is missing"));
    }
}

void TestDictionaries::englishOnlyKeysAreTheOnesEachGroupLeavesOut() {
    // The five partial languages leave 94 keys to English, by group: all the
    // account and notification texts, 15 settings, 14 voice, 42 order texts
    // and one status label. Each group's count must match the rule above.
    const QMap<QString, int> expected{{"account", 15}, {"notifications", 7}, {"settings", 15},
                                      {"voice", 14},   {"orders", 42},       {"status", 1}};
    QMap<QString, int> counted;
    QMap<QString, int> inGroup;
    for (auto it = m_english.cbegin(); it != m_english.cend(); ++it) {
        const QString group = it.key().section(QLatin1Char('.'), 0, 0);
        ++inGroup[group];
        if (isEnglishOnlyInPartialLanguages(it.key()))
            ++counted[group];
    }
    for (const QString &group : groups) {
        QVERIFY2(counted.value(group) == expected.value(group),
                 qPrintable(QStringLiteral("%1: %2 English-only keys, %3 meant")
                                .arg(group)
                                .arg(counted.value(group))
                                .arg(expected.value(group))));
    }
    // Whole groups are whole.
    QCOMPARE(counted.value("account"), inGroup.value("account"));
    QCOMPARE(counted.value("notifications"), inGroup.value("notifications"));
    // The keys every language has are never English-only.
    for (auto it = m_english.cbegin(); it != m_english.cend(); ++it)
        QVERIFY2(!(isInEveryLanguage(it.key()) && isEnglishOnlyInPartialLanguages(it.key())),
                 qPrintable(it.key()));
}

void TestDictionaries::languagesHaveExactlyTheirTexts_data() {
    addLanguageRows(false);
}

void TestDictionaries::languagesHaveExactlyTheirTexts() {
    QFETCH(QString, language);
    QCOMPARE(coverageProblems(language, m_english, textsOf(m_files.value(language))).join(QLatin1Char('\n')),
             QString());
}

void TestDictionaries::checksFindTheFaultsOfABrokenDictionary_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QStringList>("problems");

    // The English base these small dictionaries are measured against.
    const Texts ru{{"login.title", "Вход"},
                   {"login.expires", "Код истечёт примерно через {minutes} мин."},
                   {"account.title", "Аккаунт"},
                   {"chat.send", "Отправить"}};
    const Texts es{{"login.title", "Iniciar sesión"},
                   {"login.expires", "Caduca en unos {minutes} minutos"},
                   {"chat.send", "Enviar"}};
    const auto with = [](Texts texts, const QString &key, const QString &text) {
        texts.insert(key, text);
        return texts;
    };
    const auto without = [](Texts texts, const QString &key) {
        texts.remove(key);
        return texts;
    };

    QTest::newRow("complete language, sound") << "ru" << ru << QStringList{};
    QTest::newRow("partial language, sound") << "es" << es << QStringList{};
    QTest::newRow("complete language misses a key")
        << "ru" << without(ru, "account.title") << QStringList{"account.title has no text"};
    QTest::newRow("complete language has an empty text")
        << "ru" << with(ru, "login.title", " ") << QStringList{"login.title has no text"};
    QTest::newRow("partial language misses a key")
        << "es" << without(es, "chat.send") << QStringList{"chat.send has no text"};
    QTest::newRow("partial language translates an English-only key")
        << "es" << with(es, "account.title", "Cuenta") << QStringList{"account.title must show English"};
    QTest::newRow("key outside the English base")
        << "ru" << with(ru, "login.titel", "Вход") << QStringList{"login.titel is not an English key"};
    QTest::newRow("placeholder dropped") << "ru" << with(ru, "login.expires", "Код скоро истечёт")
                                         << QStringList{"login.expires lacks {minutes}"};
    QTest::newRow("placeholder added") << "es" << with(es, "login.title", "Iniciar sesión, {name}")
                                       << QStringList{"login.title has {name}, which English lacks"};
    QTest::newRow("placeholder renamed")
        << "ru" << with(ru, "login.expires", "Код истечёт через {minute} мин.")
        << QStringList{"login.expires has {minute}, which English lacks", "login.expires lacks {minutes}"};
}

void TestDictionaries::checksFindTheFaultsOfABrokenDictionary() {
    QFETCH(QString, language);
    QFETCH(Texts, texts);
    QFETCH(QStringList, problems);
    const Texts english{{"login.title", "Sign in"},
                        {"login.expires", "Expires in about {minutes} minutes"},
                        {"account.title", "Account"},
                        {"chat.send", "Send"}};
    QCOMPARE(coverageProblems(language, english, texts) + placeholderProblems(english, texts), problems);
}

void TestDictionaries::keysLookedUpInTheCodeExist() {
    // A literal key handed to translate(...) anywhere in the client.
    static const QRegularExpression call(
        QStringLiteral("translate\\s*\\(\\s*(?:QStringLiteral\\s*\\(\\s*|QLatin1String\\s*\\(\\s*|u)?"
                       "\"([a-z]+\\.[A-Za-z0-9_.]+)\""));
    int seen = 0;
    QDirIterator files(m_sourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = call.globalMatch(source); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (!groups.contains(key.section(QLatin1Char('.'), 0, 0)))
                continue;
            ++seen;
            QVERIFY2(m_english.contains(key), qPrintable(files.filePath() + " looks up " + key));
        }
    }
    qInfo("%d literal keys looked up in the client", seen);
}

QTEST_GUILESS_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
