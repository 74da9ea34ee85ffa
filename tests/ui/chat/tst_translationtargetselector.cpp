// The translation target selector over the device's real preferences: the
// eight languages it lists, a choice stored at once, a change made elsewhere
// shown here, and its texts in the interface language.

#include "ui/chat/TranslationTargetSelector.h"
#include "ui/core/HostBridge.h"
#include "ui/core/Preferences.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/i18n/LanguageList.h"
#include "ui/settings/DeviceSettings.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quolm::ui;
using Description = TranslationTargetSelector::Description;

namespace {

// A device outside the Host, as the application starts it, with an English
// interface unless the preferences said otherwise.
struct Device {
    // The order of these members matters: the preferences file lives in the temporary folder, and
    // the language, the bridge and the settings are built from what stands above them. Destruction
    // runs the other way, so the settings go first and the folder is removed last.
    QTemporaryDir dir;
    Preferences preferences{dir.filePath(QStringLiteral("preferences.ini"))};
    CurrentLanguage language{preferences};
    HostBridge bridge{nullptr, QStringLiteral("main")};
    std::unique_ptr<DeviceSettings> settings;

    // A stored target has to be in the preferences before the settings start, as if an earlier run
    // had left it there. An empty argument writes nothing, so the key stays absent and the target
    // falls to the start's own choice.
    explicit Device(const QString &storedTarget = QString()) {
        if (!storedTarget.isEmpty())
            preferences.setValue(DeviceSettings::translationTargetKey, storedTarget);
        language.start();
        // Held by pointer because it can be built only after the stored target is written and the
        // language has started, both of which happen in the constructor's body.
        settings = std::make_unique<DeviceSettings>(preferences, bridge, language);
        settings->start();
    }
    // Spells the key out instead of using translationTargetKey, so a changed key fails the tests
    // rather than passing unnoticed. A missing value comes back as "<absent>", which can't be
    // mistaken for a language code.
    QString stored() const {
        return preferences.value(QStringLiteral("quolm-gaming:chat-translation-target"))
            .value_or(QStringLiteral("<absent>"));
    }
};

QLabel *labelOf(const TranslationTargetSelector &selector) {
    return selector.findChild<QLabel *>(QStringLiteral("chatTranslationTargetLabel"));
}

// Gives null when the selector was built without its description; textsFollowTheLanguage relies on
// that to tell the two kinds apart.
QLabel *descriptionOf(const TranslationTargetSelector &selector) {
    return selector.findChild<QLabel *>(QStringLiteral("chatTranslationTargetDesc"));
}

// What a screen reader that follows the label relation reads.
QString labelledBy(QWidget *widget) {
    // Each relation pairs the related interface with the kind of relation, so first().first is the
    // label itself. Without a relation the result is empty, and the caller's comparison fails
    // instead of reading past the list.
    const auto relations = QAccessible::queryAccessibleInterface(widget)->relations(QAccessible::Label);
    return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
}

} // namespace

class TestTranslationTargetSelector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsTheEightLanguagesByTheirLabels();
    void keyboardChoiceIsStored_data();
    void keyboardChoiceIsStored();
    void showsTheSettingWhereverItChanges();
    void textsFollowTheLanguage_data();
    void textsFollowTheLanguage();
};

void TestTranslationTargetSelector::listsTheEightLanguagesByTheirLabels() {
    Device device;
    // The interface is Korean before the selector is built, so entries translated into the
    // interface language would fail the comparisons below.
    device.language.change(QStringLiteral("ko"));
    TranslationTargetSelector selector(*device.settings, device.language);
    QComboBox *box = selector.box();
    const QList<UiLanguage> &languages = LanguageList::all();
    // The sizes are compared before the loop, so every index is valid in both lists.
    QCOMPARE(languages.size(), 8);
    QCOMPARE(box->count(), languages.size());
    for (int i = 0; i < box->count(); ++i) {
        QCOMPARE(box->itemText(i), languages.at(i).label);
        QCOMPARE(box->itemData(i).toString(), languages.at(i).code);
    }
    // The loop compares with the shared list alone; this literal also pins the order and the
    // language's own spelling.
    QCOMPARE(box->itemText(1), QStringLiteral("简体中文"));
}

void TestTranslationTargetSelector::keyboardChoiceIsStored_data() {
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("code");
    // Row i is reached by i presses of Down from the first entry. Index 0 is left out: it is
    // English, which is already chosen at the start, so it would need no key.
    for (int i = 1; i < LanguageList::all().size(); ++i) {
        const QString code = LanguageList::all().at(i).code;
        QTest::newRow(code.toLatin1().constData()) << i << code;
    }
}

void TestTranslationTargetSelector::keyboardChoiceIsStored() {
    QFETCH(int, downs);
    QFETCH(QString, code);
    Device device;
    TranslationTargetSelector selector(*device.settings, device.language);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QComboBox *box = selector.box();
    // TabFocus is one bit that Qt::StrongFocus and Qt::WheelFocus contain too, so any policy
    // reachable by Tab passes.
    QVERIFY(box->focusPolicy() & Qt::TabFocus);
    QCOMPARE(box->currentData().toString(), QStringLiteral("en"));
    // Made after the selector, so it counts the changes made by the keys and none from the setup.
    QSignalSpy targets(device.settings.get(), &DeviceSettings::translationTargetChanged);
    for (int i = 0; i < downs; ++i)
        QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentData().toString(), code);
    QCOMPARE(device.settings->translationTarget(), code);
    QCOMPARE(device.stored(), code);
    // Each press stores at once: in the row with three presses the two languages passed on the way
    // are reported as well, and the last signal carries the final code.
    QCOMPARE(targets.count(), downs);
    QCOMPARE(targets.last().at(0).toString(), code);
    // The interface language is another preference.
    QCOMPARE(device.language.code(), QStringLiteral("en"));
}

void TestTranslationTargetSelector::showsTheSettingWhereverItChanges() {
    // The stored target, not the interface language, is the start's choice.
    Device device(QStringLiteral("ms"));
    // The two selectors share nothing but the settings and the language, so what one shows of the
    // other's choice has come through the settings.
    TranslationTargetSelector above(*device.settings, device.language);
    TranslationTargetSelector settingsView(*device.settings, device.language, Description::Shown);
    QCOMPARE(above.box()->currentData().toString(), QStringLiteral("ms"));

    device.settings->setTranslationTarget(QStringLiteral("ru"));
    // No events are processed after the setter, so both boxes must follow within the call itself.
    QCOMPARE(above.box()->currentData().toString(), QStringLiteral("ru"));
    QCOMPARE(settingsView.box()->currentData().toString(), QStringLiteral("ru"));

    // A choice in one selector shows in the other.
    QTest::keyClick(settingsView.box(), Qt::Key_Home);
    // Home goes to the first entry, English, so the target moves from "ru" to "en" in the store
    // and in the other box.
    QCOMPARE(device.stored(), QStringLiteral("en"));
    QCOMPARE(above.box()->currentData().toString(), QStringLiteral("en"));

    // A code outside the eight changes nothing.
    device.settings->setTranslationTarget(QStringLiteral("de"));
    QCOMPARE(above.box()->currentData().toString(), QStringLiteral("en"));
    QCOMPARE(device.stored(), QStringLiteral("en"));
}

void TestTranslationTargetSelector::textsFollowTheLanguage_data() {
    QTest::addColumn<bool>("withDescription");
    QTest::newRow("label only") << false;
    QTest::newRow("with the description") << true;
}

void TestTranslationTargetSelector::textsFollowTheLanguage() {
    QFETCH(bool, withDescription);
    // Spanish is neither the first interface language (English) nor the second (Japanese), so a
    // target that followed the interface would show at the end.
    Device device(QStringLiteral("es"));
    TranslationTargetSelector selector(*device.settings, device.language,
                                       withDescription ? Description::Shown : Description::Hidden);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QLabel *label = labelOf(selector);
    QVERIFY(label);
    QCOMPARE(label->property("role").toString(), QStringLiteral("raruri-chat-translation"));
    // Qt derives the accessible label relation from the buddy, while the accessible name is set
    // apart from it; both are checked, as either can break alone.
    QCOMPARE(label->buddy(), selector.box());
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("Message translation target"));
    QCOMPARE(selector.box()->accessibleName(), label->text());
    QCOMPARE(labelledBy(selector.box()), label->text());
    QCOMPARE(descriptionOf(selector) != nullptr, withDescription);
    if (withDescription) {
        QVERIFY(descriptionOf(selector)->isVisible());
        QCOMPARE(descriptionOf(selector)->text(),
                 QStringLiteral("Changes chat translations only. Original messages stay available."));
    }

    // The label pointer fetched above is used again below, so the selector has to change the texts
    // of its existing labels, not build new ones.
    device.language.change(QStringLiteral("ja"));
    QCOMPARE(label->text(), QStringLiteral("メッセージの翻訳先"));
    QCOMPARE(selector.box()->accessibleName(), label->text());
    QCOMPARE(labelledBy(selector.box()), label->text());
    if (withDescription)
        QCOMPARE(descriptionOf(selector)->text(),
                 QStringLiteral("チャットの翻訳のみ変更されます。元のメッセージはいつでも確認できます。"));
    // The languages keep their own names; the target does not follow the
    // interface language.
    QCOMPARE(selector.box()->itemText(0), QStringLiteral("English"));
    QCOMPARE(selector.box()->currentData().toString(), QStringLiteral("es"));
    QCOMPARE(device.settings->translationTarget(), QStringLiteral("es"));
}

QTEST_MAIN(TestTranslationTargetSelector)
#include "tst_translationtargetselector.moc"
