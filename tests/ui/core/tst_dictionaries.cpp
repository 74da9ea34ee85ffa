#include "ui/core/i18n/Dictionary.h"
#include "ui/core/i18n/LanguageList.h"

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
    void placeholdersExistInTheEnglishText_data();
    void placeholdersExistInTheEnglishText();
    void everyLanguageHasTheChatPresalesAndDeviceTexts_data();
    void everyLanguageHasTheChatPresalesAndDeviceTexts();
    void partialLanguagesLeaveTheEnglishOnlyKeysOut_data();
    void partialLanguagesLeaveTheEnglishOnlyKeysOut();
    void keysLookedUpInTheCodeExist();
    void coverage();

private:
    void addLanguageRows();

    QString m_sourceDir = QStringLiteral(QUOLM_SOURCE_DIR);
    QString m_dictionaryDir;
    QMap<QString, QJsonObject> m_files; // language code → raw file
    QHash<QString, QString> m_english;
};

namespace {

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
// these: account and notification texts, background-run and notification
// settings, voice network and hotkey details, the order timeline, issue
// report and next steps, and the "order confirmed" label.
bool isEnglishOnlyInPartialLanguages(const QString &key) {
    static const QSet<QString> single{
        "status.ORDER_CONFIRMED",    "orders.reportIssue",      "orders.timeline",
        "orders.timelineNow",        "orders.orderPlaced",      "orders.serviceStartedAt",
        "orders.serviceCompletedAt", "orders.notStarted",       "orders.notCompleted",
        "orders.teamCapacity",       "orders.online",           "orders.offline",
        "settings.behavior",         "voice.stateReconnecting", "voice.latency",
        "voice.packetLoss"};
    static const QStringList prefixes{"account.",
                                      "notifications.",
                                      "orders.next",
                                      "orders.issue",
                                      "settings.backgroundRun",
                                      "settings.notifications",
                                      "settings.testNotification",
                                      "voice.network",
                                      "voice.pttHotkey"};
    if (single.contains(key))
        return true;
    for (const QString &prefix : prefixes) {
        if (key.startsWith(prefix))
            return true;
    }
    return false;
}

bool isPartialLanguage(const QString &code) {
    return QStringList{"zh-TW", "es", "ja", "ko", "ms"}.contains(code);
}

bool isInEveryLanguage(const QString &key) {
    return key.startsWith(QLatin1String("chat.")) || key.startsWith(QLatin1String("presales.")) ||
           key == QLatin1String("settings.deviceOnly");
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

void TestDictionaries::addLanguageRows() {
    QTest::addColumn<QString>("language");
    for (const QString &code : m_files.keys())
        QTest::newRow(qPrintable(code)) << code;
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

void TestDictionaries::placeholdersExistInTheEnglishText_data() {
    addLanguageRows();
}

void TestDictionaries::placeholdersExistInTheEnglishText() {
    QFETCH(QString, language);
    const QJsonObject file = m_files.value(language);
    for (auto it = file.constBegin(); it != file.constEnd(); ++it) {
        const QSet<QString> english = placeholders(m_english.value(it.key()));
        for (const QString &name : placeholders(it.value().toString()))
            QVERIFY2(english.contains(name), qPrintable(it.key() + " uses {" + name + "}"));
    }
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

void TestDictionaries::partialLanguagesLeaveTheEnglishOnlyKeysOut_data() {
    addLanguageRows();
}

void TestDictionaries::partialLanguagesLeaveTheEnglishOnlyKeysOut() {
    QFETCH(QString, language);
    // The rule above must name exactly the 94 keys these languages leave to English.
    qsizetype englishOnly = 0;
    for (auto it = m_english.cbegin(); it != m_english.cend(); ++it)
        englishOnly += isEnglishOnlyInPartialLanguages(it.key()) ? 1 : 0;
    QCOMPARE(englishOnly, 94);
    if (!isPartialLanguage(language))
        return;
    const QJsonObject file = m_files.value(language);
    for (auto it = file.constBegin(); it != file.constEnd(); ++it)
        QVERIFY2(!isEnglishOnlyInPartialLanguages(it.key()), qPrintable(it.key() + " must show English"));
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

void TestDictionaries::coverage() {
    // Reported, not asserted: languages are filled in one at a time, and a
    // missing text shows English rather than failing.
    for (const QString &code : m_files.keys()) {
        if (code == QLatin1String("en"))
            continue;
        const QJsonObject file = m_files.value(code);
        int expected = 0;
        int present = 0;
        for (auto it = m_english.cbegin(); it != m_english.cend(); ++it) {
            if (isPartialLanguage(code) && isEnglishOnlyInPartialLanguages(it.key()))
                continue;
            ++expected;
            present += file.contains(it.key()) ? 1 : 0;
        }
        qInfo("%s: %d of %d texts", qPrintable(code), present, expected);
    }
}

QTEST_GUILESS_MAIN(TestDictionaries)
#include "tst_dictionaries.moc"
