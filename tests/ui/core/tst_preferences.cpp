#include "ui/core/Preferences.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm::ui;

class TestPreferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveARestartExactly_data();
    void valuesSurviveARestartExactly();
    void removedAndUnknownKeysHaveNoValue();
    void onlyChangesReachTheDisk();
};

void TestPreferences::valuesSurviveARestartExactly_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("language") << "quolm_raruri_language"
                              << "zh-TW";
    QTest::newRow("flag") << "quolm-gaming:background-run"
                          << "1";
    QTest::newRow("draft record with commas and quotes")
        << "quolm-gaming:chat-draft:v2:website%3A42:order%3A7%3Ateam"
        << R"({"text":"a, b; \"c\" = d\n","revision":3})";
    QTest::newRow("dotted key") << "quolm.voice.overlay.preferences"
                                << R"({"opacity":0.8})";
    QTest::newRow("looks like a list") << "quolm-gaming:x"
                                       << "one, two";
    QTest::newRow("looks like a boolean") << "quolm-gaming:y"
                                          << "true";
    QTest::newRow("empty") << "quolm-gaming:z"
                           << "";
    QTest::newRow("non-latin") << "quolm-gaming:name"
                               << "Ёжик 简体";
}

void TestPreferences::valuesSurviveARestartExactly() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    Preferences(path).setValue(key, value);
    const Preferences reopened(path);
    QCOMPARE(reopened.value(key), std::optional<QString>(value));
    QCOMPARE(reopened.keys(), QStringList{key});
}

void TestPreferences::removedAndUnknownKeysHaveNoValue() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    Preferences preferences(path);
    preferences.setValue(QStringLiteral("quolm-gaming:a"), QStringLiteral("1"));
    preferences.setValue(QStringLiteral("quolm-gaming:b"), QStringLiteral("2"));
    preferences.remove(QStringLiteral("quolm-gaming:a"));
    QCOMPARE(preferences.value(QStringLiteral("quolm-gaming:a")), std::nullopt);
    QCOMPARE(preferences.value(QStringLiteral("never-set")), std::nullopt);
    QCOMPARE(Preferences(path).keys(), QStringList{QStringLiteral("quolm-gaming:b")});
}

// Start-up applies every stored preference again; only a change may cost a
// write. The file is taken away behind the store's back, so any write shows.
void TestPreferences::onlyChangesReachTheDisk() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.ini"));
    const QString key = QStringLiteral("quolm_raruri_language");
    Preferences preferences(path);
    preferences.setValue(key, QStringLiteral("ja"));
    QVERIFY(QFile::remove(path));

    preferences.setValue(key, QStringLiteral("ja"));
    preferences.remove(QStringLiteral("never-set"));
    QVERIFY(!QFile::exists(path));

    preferences.setValue(key, QStringLiteral("ko"));
    QCOMPARE(Preferences(path).value(key), std::optional<QString>(QStringLiteral("ko")));
    QVERIFY(QFile::remove(path));
    preferences.remove(key);
    QVERIFY(QFile::exists(path));
    QCOMPARE(Preferences(path).keys(), QStringList());
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
