/*
 * Checks what an avatar shows and reports: the initial taken from a name, the name assistive
 * technology reads, the colour of the presence dot and the fixed size. QTest runs initial() and
 * accessibleName() once per row of the function with the same name plus _data, so each pair must
 * keep matching names and columns. The other two tests have no table. Each run builds its own
 * Avatar, so nothing carries over between rows.
 */
#include "ui/widgets/Avatar.h"
#include "ui/widgets/Palette.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

using namespace quolm::ui;

class TestAvatar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initial_data();
    void initial();
    void accessibleName_data();
    void accessibleName();
    void presenceDotFollowsOnline();
    void diameter();
};

void TestAvatar::initial_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("latin") << "ana"
                           << "A";
    QTest::newRow("already upper") << "Bo"
                                   << "B";
    QTest::newRow("empty") << ""
                           << "?";
    QTest::newRow("only spaces") << "   "
                                 << "?";
    QTest::newRow("leading spaces skipped") << " bo"
                                            << "B";
    QTest::newRow("cyrillic") << "ёж"
                              << "Ё";
    QTest::newRow("cjk") << "小明"
                         << "小";
    // "e" followed by U+0301 is two code points but one visible letter, so the initial must keep
    // both and uppercase only the base.
    QTest::newRow("combining mark kept") << QStringLiteral("e\u0301lan") << QStringLiteral("E\u0301");
    // U+1D4B6 takes two UTF-16 units in a QString. Taking just the first would leave half a
    // character. It has no uppercase form, so it comes back unchanged.
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001D4B6bc") << QStringLiteral("\U0001D4B6");
    QTest::newRow("emoji") << QStringLiteral("\U0001F43C panda") << QStringLiteral("\U0001F43C");
    // A flag is two regional indicators, four UTF-16 units in all, and has to come back whole.
    QTest::newRow("flag") << QStringLiteral("\U0001F1EF\U0001F1F5 jp")
                          << QStringLiteral("\U0001F1EF\U0001F1F5");
}

void TestAvatar::initial() {
    QFETCH(QString, name);
    QFETCH(QString, initial);
    Avatar avatar;
    // A first name leaves an initial behind, so the rows expecting "?" prove that a blank name
    // replaces it rather than leaving "Z".
    avatar.setName(QStringLiteral("zed"));
    avatar.setName(name);
    QCOMPARE(avatar.initial(), initial);
}

void TestAvatar::accessibleName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("presence");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name and presence") << "Ana"
                                       << "Online"
                                       << "Ana, Online";
    // The ", " appears only between two non-empty parts; with one part missing, the other stands
    // alone.
    QTest::newRow("no presence text") << "Ana"
                                      << ""
                                      << "Ana";
    QTest::newRow("no name") << ""
                             << "Offline"
                             << "Offline";
    QTest::newRow("spaces around the name") << "  Ana "
                                            << "Offline"
                                            << "Ana, Offline";
}

void TestAvatar::accessibleName() {
    QFETCH(QString, name);
    QFETCH(QString, presence);
    QFETCH(QString, expected);
    Avatar avatar;
    // Either order of the setters gives the same name.
    avatar.setPresenceText(presence);
    avatar.setName(name);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&avatar);
    QCOMPARE(face->role(), QAccessible::Graphic);
    QCOMPARE(face->text(QAccessible::Name), expected);

    // This half reads the widget's own property instead of the accessibility interface, so both
    // are held to one text.
    Avatar other;
    other.setName(name);
    other.setPresenceText(presence);
    QCOMPARE(other.accessibleName(), expected);
}

// The dot in the lower right corner is the success colour while online and
// the muted one while not; the circle itself does not change.
void TestAvatar::presenceDotFollowsOnline() {
    Avatar avatar;
    avatar.setName(QStringLiteral("Ana"));
    QVERIFY(!avatar.online());
    // At the default 32 by 32 these are (27, 27), inside the dot, and (6, 16), on the circle near
    // its left edge.
    const QPoint dot(avatar.width() - 5, avatar.height() - 5);
    const QPoint circle(6, avatar.height() / 2);

    QImage image = avatar.grab().toImage();
    QCOMPARE(image.pixelColor(dot), palette::textMuted);
    // The circle's colour is sampled rather than named, since only its staying the same matters
    // here.
    const QColor tint = image.pixelColor(circle);

    avatar.setOnline(true);
    QVERIFY(avatar.online());
    image = avatar.grab().toImage();
    QCOMPARE(image.pixelColor(dot), palette::success);
    QCOMPARE(image.pixelColor(circle), tint);

    avatar.setOnline(false);
    QCOMPARE(avatar.grab().toImage().pixelColor(dot), palette::textMuted);
}

void TestAvatar::diameter() {
    Avatar avatar;
    QCOMPARE(avatar.size(), QSize(32, 32));
    QCOMPARE(avatar.minimumSize(), QSize(32, 32));
    avatar.setDiameter(48);
    QCOMPARE(avatar.size(), QSize(48, 48));
    QCOMPARE(avatar.maximumSize(), QSize(48, 48));
}

QTEST_MAIN(TestAvatar)
#include "tst_avatar.moc"
