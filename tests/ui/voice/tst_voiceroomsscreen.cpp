// The voice view as a person sees it: the order and room cards with their join buttons, the device and
// hotkey selectors, the network strip and the controls, shown from one voice state at a time over a real
// order list served by a loopback core API.

#include "OrdersTestRig.h"
#include "support/UnnamedControls.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/voice/VoiceOrderCard.h"
#include "ui/voice/VoiceRoomCard.h"
#include "ui/voice/VoiceRoomsScreen.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/Spinner.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Builds one order as JSON for the rig to load. The id becomes "so_10406" for 10406, which is the
// form the screen's signals and joining keys carry, while the bare number is what the card prints
// as "ORDER #10406". The voice flag decides whether the order gets a card at all; the status does
// not.
QJsonObject order(int id, bool voice, const QString &status = QStringLiteral("IN_PROGRESS")) {
    return {{QStringLiteral("id"), QStringLiteral("so_%1").arg(id)},
            {QStringLiteral("wooOrderId"), id},
            {QStringLiteral("packageName"), QStringLiteral("Package %1").arg(id)},
            {QStringLiteral("status"), status},
            {QStringLiteral("voiceAvailable"), voice}};
}

// A room that can be joined unless the caller says otherwise, with 2 of 8 places taken. For id
// "r1" the name is "Room r1" and the matching joining key is "room-r1".
VoiceRoom room(const QString &id, bool canJoin = true, bool transportReady = true,
               const QString &status = QStringLiteral("active")) {
    VoiceRoom room;
    room.id = id;
    room.name = QStringLiteral("Room ") + id;
    room.roomType = QStringLiteral("support");
    room.memberCount = 2;
    room.maxMembers = 8;
    room.status = status;
    room.canJoin = canJoin;
    room.transportReady = transportReady;
    return room;
}

// A state in the middle of a call. Two separate fields read "connected": snapshot.state drives the
// talk and leave buttons, while snapshot.connectionState feeds the network strip. Tests overwrite
// one of them to check its part alone.
VoiceFlowState connected(bool pushToTalk = false) {
    VoiceFlowState state;
    state.desktopReady = true;
    state.pushToTalk = pushToTalk;
    state.snapshot.state = QStringLiteral("connected");
    state.snapshot.roomKey = QStringLiteral("order-so_10406");
    state.snapshot.connectionState = QStringLiteral("connected");
    return state;
}

using Devices = QList<AudioRoomKit::Device>;

// Collects the entries in index order, so one comparison checks their number, wording and order
// together.
QStringList itemTexts(const QComboBox &box) {
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts.append(box.itemText(i));
    return texts;
}

} // namespace

// Both optional types appear as test columns, and QVariant can carry them only once they are
// registered as metatypes.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<double>)

class TestVoiceRoomsScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the theme is on the application by the time init()
    // builds a screen.
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();

    void orderJoinButton_data();
    void orderJoinButton();
    void orderCardsWhileOrdersLoad();
    void deviceSelectors();
    void networkStrip_data();
    void networkStrip();
    void roomCards_data();
    void roomCards();
    void roomLanguage_data();
    void roomLanguage();
    void updatesKeepTheCards();
    void controls_data();
    void controls();
    void holdToTalk();
    void hotkeyRow_data();
    void hotkeyRow();
    void headAndStatus();
    void everyControlIsNamed();
    void captionPlace();

private:
    // Searches the whole widget tree below the screen by object name and type, and gives null when
    // nothing matches both. Cards repeat the same object names, so a widget inside a card is
    // looked up with the overload below.
    template <typename T = QWidget> T *child(const char *name) const {
        return m_screen->findChild<T *>(QString::fromLatin1(name));
    }
    // Limits the search to one card or container, which is how a test picks the join button of one
    // particular order.
    template <typename T = QWidget> T *child(QWidget *in, const char *name) const {
        return in->findChild<T *>(QString::fromLatin1(name));
    }
    // Gives the label's text as far as a person could read it. A label that is missing, hidden
    // itself or inside a hidden parent gives an empty string, so isEmpty() on the result checks
    // that a message is not shown. Visibility is judged relative to the screen, whatever the state
    // of the window itself.
    QString shown(const char *name) const {
        auto *label = child<QLabel>(name);
        return label && label->isVisibleTo(m_screen.get()) ? label->text() : QString();
    }
    QList<VoiceOrderCard *> shownOrderCards() const;
    QList<VoiceRoomCard *> shownRoomCards() const;

    // Declared before the screen because members are destroyed in reverse order: the screen must
    // go before the store and language it was built on.
    std::unique_ptr<test::OrdersTestRig> m_rig;
    std::unique_ptr<VoiceRoomsScreen> m_screen;
};

// Runs before every test function and again for every data row, so no row sees the cards or
// selections of the one before. The rig has to listen before the screen is built on its store. If
// that check fails, Qt Test skips the row.
void TestVoiceRoomsScreen::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    QVERIFY(m_rig->listening);
    m_screen = std::make_unique<VoiceRoomsScreen>(*m_rig->store, *m_rig->language);
    m_screen->resize(1000, 1600);
    // Several tests ask isVisible(), which is true only when the window itself has been shown.
    m_screen->show();
}

// The screen was built on the rig's store and language, so it is destroyed first.
void TestVoiceRoomsScreen::cleanup() {
    m_screen.reset();
    m_rig.reset();
}

// The cards shown, in the order they are laid out.
template <typename Card> QList<Card *> cardsIn(const QWidget &list) {
    QList<Card *> cards;
    // Goes through the layout instead of findChildren(), because the position in the layout is
    // what a person sees, while child order depends on when the widgets were created or
    // reparented.
    for (int i = 0; i < list.layout()->count(); ++i) {
        // Spacers have no widget and other widgets are not of the card type; the cast turns both
        // into null. isHidden() drops cards hidden explicitly, but still counts a card whose
        // parent is not on display.
        auto *card = qobject_cast<Card *>(list.layout()->itemAt(i)->widget());
        if (card && !card->isHidden())
            cards.append(card);
    }
    return cards;
}

QList<VoiceOrderCard *> TestVoiceRoomsScreen::shownOrderCards() const {
    return cardsIn<VoiceOrderCard>(*child<QWidget>("voiceOrderCards"));
}

QList<VoiceRoomCard *> TestVoiceRoomsScreen::shownRoomCards() const {
    return cardsIn<VoiceRoomCard>(*child<QWidget>("voiceRoomCards"));
}

// --- Order rooms -----------------------------------------------------------

void TestVoiceRoomsScreen::orderJoinButton_data() {
    QTest::addColumn<bool>("desktopReady");
    QTest::addColumn<std::optional<QString>>("joiningKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    const std::optional<QString> none;
    // Missing desktop voice outranks the joining key: the next row has this order's own key set
    // and still shows the connecting text, not "Joining…".
    QTest::newRow("not ready") << false << none << "Desktop voice is being connected" << false;
    QTest::newRow("not ready while this order joins")
        << false << std::optional<QString>(QStringLiteral("order-so_10406"))
        << "Desktop voice is being connected" << false;
    QTest::newRow("ready") << true << none << "Join in Quolm Raruri" << true;
    QTest::newRow("this order joins")
        << true << std::optional<QString>(QStringLiteral("order-so_10406")) << "Joining…" << false;
    // A set joining key blocks the join buttons of the other orders too, but the text changes only
    // on the order whose key matches.
    QTest::newRow("another order joins") << true << std::optional<QString>(QStringLiteral("order-so_10407"))
                                         << "Join in Quolm Raruri" << false;
    // The key carries its kind as a prefix. "room-so_10406" holds the same id as the order under
    // test, and still must not make the order card read "Joining…".
    QTest::newRow("a room joins") << true << std::optional<QString>(QStringLiteral("room-so_10406"))
                                  << "Join in Quolm Raruri" << false;
    QTest::newRow("leaving") << true << std::optional<QString>(QStringLiteral("leave"))
                             << "Join in Quolm Raruri" << false;
}

void TestVoiceRoomsScreen::orderJoinButton() {
    QFETCH(bool, desktopReady);
    QFETCH(std::optional<QString>, joiningKey);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    // One order without voice, one with it, and a completed one with it. Two cards are expected,
    // since a finished order keeps its voice room card.
    m_rig->load({order(10405, false), order(10406, true), order(10407, true, QStringLiteral("COMPLETED"))});
    VoiceFlowState state;
    state.desktopReady = desktopReady;
    state.joiningKey = joiningKey;
    m_screen->setState(state);

    // Only the orders with voice have a card, in the list's order.
    const QList<VoiceOrderCard *> cards = shownOrderCards();
    QCOMPARE(cards.size(), 2);
    VoiceOrderCard *card = cards.first();
    QCOMPARE(child<QLabel>(card, "voiceOrderNumber")->text(), QStringLiteral("ORDER #10406"));
    QCOMPARE(child<QLabel>(card, "voiceOrderPackage")->text(), QStringLiteral("Package 10406"));
    QCOMPARE(child<QLabel>(card, "voiceOrderStatus")->text(), QStringLiteral("In progress"));
    QCOMPARE(child<QLabel>(cards.last(), "voiceOrderNumber")->text(), QStringLiteral("ORDER #10407"));
    QVERIFY(shown("voiceNoOrderRooms").isEmpty());

    auto *join = child<QPushButton>(card, "voiceOrderJoin");
    QCOMPARE(join->text(), text);
    QCOMPARE(join->isEnabled(), enabled);
    QSignalSpy joins(m_screen.get(), &VoiceRoomsScreen::orderJoinRequested);
    // A disabled button ignores the click, so rows with enabled set to false expect no signal.
    // This checks the effect of the flag as well as the flag itself.
    QTest::mouseClick(join, Qt::LeftButton);
    QCOMPARE(joins.size(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(joins.first().first().toString(), QStringLiteral("so_10406"));

    // The browser needs neither desktop voice nor a free joining key.
    auto *browser = child<QPushButton>(card, "voiceOrderBrowser");
    QCOMPARE(browser->text(), QStringLiteral("Join from Browser"));
    QVERIFY(browser->isEnabled());
    QSignalSpy browsers(m_screen.get(), &VoiceRoomsScreen::orderBrowserRequested);
    QTest::mouseClick(browser, Qt::LeftButton);
    QCOMPARE(browsers.size(), 1);
    QCOMPARE(browsers.first().first().toString(), QStringLiteral("so_10406"));
}

void TestVoiceRoomsScreen::orderCardsWhileOrdersLoad() {
    // The first list is on its way: a spinner, no empty text.
    QVERIFY(m_rig->store->loading());
    // No list has been loaded since init(), so the store is still in its first load. This is the
    // one moment when having no cards must not be reported as having no rooms.
    QVERIFY(child<QWidget>("voiceOrdersLoading")->isVisible());
    QVERIFY(child<QWidget>("voiceOrdersLoading")->findChild<Spinner *>()->turning());
    QCOMPARE(shown("voiceOrdersLoadingText"), QStringLiteral("Refreshing..."));
    QVERIFY(shown("voiceNoOrderRooms").isEmpty());

    // The list holds an order, yet the empty text is expected, because it depends on orders with
    // voice and not on the length of the list. The spinner's turning is checked apart from its
    // visibility, since a hidden spinner could still be running.
    m_rig->load({order(10405, false)});
    QVERIFY(!child<QWidget>("voiceOrdersLoading")->isVisible());
    QVERIFY(!child<QWidget>("voiceOrdersLoading")->findChild<Spinner *>()->turning());
    QCOMPARE(shown("voiceNoOrderRooms"), QStringLiteral("No active order voice rooms right now."));
    QVERIFY(shownOrderCards().isEmpty());

    // An order that gains voice gets its card at the next list.
    m_rig->load({order(10405, true)});
    // The same order id arrives again with only its voice flag changed, so the card has to be
    // added by an update and not just at the first load.
    QCOMPARE(shownOrderCards().size(), 1);
    QVERIFY(shown("voiceNoOrderRooms").isEmpty());
}

// --- Devices ---------------------------------------------------------------

void TestVoiceRoomsScreen::deviceSelectors() {
    auto *microphone = child<QComboBox>("voiceMicrophone");
    auto *speaker = child<QComboBox>("voiceSpeaker");
    // Both spies are attached before the first state arrives, so filling the boxes would be caught
    // if it were reported as a choice.
    QSignalSpy microphones(m_screen.get(), &VoiceRoomsScreen::microphoneChosen);
    QSignalSpy speakers(m_screen.get(), &VoiceRoomsScreen::speakerChosen);

    VoiceFlowState state = connected();
    // Covers the naming rule. An empty name and a blank one both fall back to the kind and the
    // device's place in the list, counted from 1, giving "Microphone 1" and "Microphone 2". A real
    // name is used as it is.
    state.microphones = Devices{{QStringLiteral("mic-a"), QString()},
                                {QStringLiteral("mic-b"), QStringLiteral(" ")},
                                {QStringLiteral("mic-c"), QStringLiteral("USB Headset")}};
    // The number is the place in the list and not a count of unnamed devices: "spk-b" is the first
    // without a name but stands second, so it reads "Speaker 2".
    state.speakers =
        Devices{{QStringLiteral("spk-a"), QStringLiteral("Speakers")}, {QStringLiteral("spk-b"), {}}};
    // Entry 0 of the box is the system default, so the second microphone sits at index 2. No
    // speaker is chosen here, which selects the default entry.
    state.chosenMicrophone = QStringLiteral("mic-b");
    m_screen->setState(state);
    QCOMPARE(itemTexts(*microphone),
             (QStringList{"System default", "Microphone 1", "Microphone 2", "USB Headset"}));
    QCOMPARE(itemTexts(*speaker), (QStringList{"System default", "Speakers", "Speaker 2"}));
    QCOMPARE(microphone->currentText(), QStringLiteral("Microphone 2"));
    QCOMPARE(speaker->currentText(), QStringLiteral("System default"));

    // Another state moves the selection without reporting a choice.
    state.chosenMicrophone = QStringLiteral("mic-c");
    state.chosenSpeaker = QStringLiteral("spk-b");
    m_screen->setState(state);
    QCOMPARE(microphone->currentText(), QStringLiteral("USB Headset"));
    QCOMPARE(speaker->currentText(), QStringLiteral("Speaker 2"));
    // A choice that is no longer listed shows the system default.
    state.microphones.removeLast();
    // The state still names "mic-c", which has just been taken off the list. The box has to fall
    // back to entry 0 and not keep a stale or empty selection.
    m_screen->setState(state);
    QCOMPARE(microphone->currentText(), QStringLiteral("System default"));
    // Three states have moved the selections by now, and none may count as a choice. Otherwise a
    // selection made by the state would come back to the flow as if a person had made it.
    QCOMPARE(microphones.size(), 0);
    QCOMPARE(speakers.size(), 0);

    // The person's choice is reported once, with the device id.
    state.chosenMicrophone = QStringLiteral("mic-a");
    // Puts the box on entry 1, so that a single Down lands on "mic-b" at entry 2.
    m_screen->setState(state);
    microphone->setFocus();
    QTest::keyClick(microphone, Qt::Key_Down);
    QCOMPARE(microphone->currentText(), QStringLiteral("Microphone 2"));
    QCOMPARE(microphones.size(), 1);
    QCOMPARE(microphones.first().first().toString(), QStringLiteral("mic-b"));
    // Home moves from "Speaker 2" to the system default, which is reported with an empty device
    // id.
    QTest::keyClick(speaker, Qt::Key_Home);
    QCOMPARE(speakers.size(), 1);
    QCOMPARE(speakers.first().first().toString(), QString());
    // The speaker's choice must not reach the microphone signal.
    QCOMPARE(microphones.size(), 1);

    // The devices button asks, and waits while a voice operation runs.
    auto *devices = child<QPushButton>("voiceDevices");
    QCOMPARE(devices->text(), QStringLiteral("Audio devices"));
    QSignalSpy asked(m_screen.get(), &VoiceRoomsScreen::devicesRequested);
    QTest::mouseClick(devices, Qt::LeftButton);
    QCOMPARE(asked.size(), 1);
    // Any voice operation blocks the button, so the key for leaving serves as well as one for
    // joining.
    state.joiningKey = QStringLiteral("leave");
    m_screen->setState(state);
    QVERIFY(!devices->isEnabled());

    // The level meter follows the kit's level, kept within 0–100.
    auto *level = child<ProgressBar>("voiceMicrophoneLevel");
    QCOMPARE(level->accessibleName(), QStringLiteral("Microphone level"));
    // The level arrives through its own call and not with the state. 42 passes unchanged, while
    // 180 is cut to the top of the bar, 100.
    m_screen->setMicrophoneLevel(42);
    QCOMPARE(level->value(), 42.0);
    m_screen->setMicrophoneLevel(180);
    QCOMPARE(level->value(), 100.0);
}

// --- Network strip ---------------------------------------------------------

void TestVoiceRoomsScreen::networkStrip_data() {
    // What each report reads is the display's own table; these rows show the
    // strip takes its texts from it, and the reconnecting mark from the state.
    QTest::addColumn<QString>("connection");
    QTest::addColumn<bool>("reconnecting");
    QTest::addColumn<std::optional<double>>("upQuality");
    QTest::addColumn<std::optional<double>>("downQuality");
    QTest::addColumn<std::optional<double>>("upRtt");
    QTest::addColumn<std::optional<double>>("downRtt");
    QTest::addColumn<std::optional<double>>("upLoss");
    QTest::addColumn<std::optional<double>>("downLoss");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("latency");
    QTest::addColumn<QString>("loss");
    using D = std::optional<double>;
    const QString c = QStringLiteral("connected");
    // The larger side is shown and rounded: of 120.5 and 35 ms the strip reads "121 ms", and of
    // 0.4 and 7.49 it reads "7%".
    QTest::newRow("the larger of both")
        << c << false << D(2) << D(2) << D(120.5) << D(35) << D(0.4) << D(7.49) << "Good"
        << "121 ms"
        << "7%";
    QTest::newRow("reconnecting before disconnected")
        << "disconnected" << true << D(1) << D(1) << D(40) << D(40) << D(0) << D(0) << "Reconnecting…"
        << "40 ms"
        << "0%";
}

void TestVoiceRoomsScreen::networkStrip() {
    QFETCH(QString, connection);
    QFETCH(bool, reconnecting);
    // The call itself stays "connected" in every row; only the network report inside the snapshot
    // changes.
    VoiceFlowState state = connected();
    VoiceSnapshot &snapshot = state.snapshot;
    snapshot.connectionState = connection;
    snapshot.reconnecting = reconnecting;
    QFETCH(std::optional<double>, upQuality);
    QFETCH(std::optional<double>, downQuality);
    QFETCH(std::optional<double>, upRtt);
    QFETCH(std::optional<double>, downRtt);
    QFETCH(std::optional<double>, upLoss);
    QFETCH(std::optional<double>, downLoss);
    snapshot.uplinkNetworkQuality = upQuality;
    snapshot.downlinkNetworkQuality = downQuality;
    snapshot.uplinkRttMs = upRtt;
    snapshot.downlinkRttMs = downRtt;
    snapshot.uplinkLoss = upLoss;
    snapshot.downlinkLoss = downLoss;
    m_screen->setState(state);

    QTEST(shown("voiceNetworkQuality"), "quality");
    QTEST(shown("voiceLatency"), "latency");
    QTEST(shown("voicePacketLoss"), "loss");
    QCOMPARE(shown("voiceNetworkQualityLabel"), QStringLiteral("Network"));
    QCOMPARE(shown("voiceLatencyLabel"), QStringLiteral("Latency"));
    QCOMPARE(shown("voicePacketLossLabel"), QStringLiteral("Packet loss"));
    // The mark is a dynamic property on the strip. One that was not set also reads as false, so
    // the reconnecting row is the one that proves it gets set.
    QCOMPARE(child<QWidget>("voiceNetwork")->property("reconnecting").toBool(), reconnecting);
}

// --- Support and invited rooms ---------------------------------------------

void TestVoiceRoomsScreen::roomCards_data() {
    QTest::addColumn<bool>("canJoin");
    QTest::addColumn<bool>("transportReady");
    QTest::addColumn<std::optional<QString>>("joiningKey");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("authorized");
    const std::optional<QString> none;
    const QString allowed = QStringLiteral("You are allowed to join this room.");
    const QString notAllowed = QStringLiteral(
        "This room is visible, but Support or an admin must authorize you before you can join.");
    QTest::newRow("open") << true << true << none << "Join in Quolm Raruri" << true << allowed;
    // The reasons for a blocked button have an order: a missing invitation comes first, then
    // missing desktop voice, then a join in progress. The next row has the first two at once and
    // shows the invitation text.
    QTest::newRow("no invitation") << false << true << none << "Invitation required" << false << notAllowed;
    QTest::newRow("no invitation, no desktop voice")
        << false << false << none << "Invitation required" << false << notAllowed;
    // The permission line follows the invitation alone, so it still says the person is allowed
    // while the button waits for desktop voice.
    QTest::newRow("no desktop voice")
        << true << false << none << "Desktop voice is being connected" << false << allowed;
    QTest::newRow("this room joins") << true << true << std::optional<QString>(QStringLiteral("room-r1"))
                                     << "Joining…" << false << allowed;
    // Same id, other kind: "order-r1" blocks this room's button but does not mark the room as the
    // one joining.
    QTest::newRow("an order joins") << true << true << std::optional<QString>(QStringLiteral("order-r1"))
                                    << "Join in Quolm Raruri" << false << allowed;
    // Keys must be compared whole. "room-r10" begins with "room-r1", so a prefix test would
    // wrongly show "Joining…" on r1.
    QTest::newRow("a room of a longer id joins")
        << true << true << std::optional<QString>(QStringLiteral("room-r10")) << "Join in Quolm Raruri"
        << false << allowed;
}

void TestVoiceRoomsScreen::roomCards() {
    QFETCH(bool, canJoin);
    QFETCH(bool, transportReady);
    QFETCH(std::optional<QString>, joiningKey);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    VoiceFlowState state;
    state.desktopReady = true;
    state.joiningKey = joiningKey;
    // The archived room stands first on purpose for the check below: once it is filtered out,
    // rooms[1] of the state is the first card. Room r10 is there as a real owner for the longer
    // joining key.
    state.rooms = {room(QStringLiteral("old"), true, true, QStringLiteral("archived")),
                   room(QStringLiteral("r1"), canJoin, transportReady), room(QStringLiteral("r10"))};
    // Mixed case and an occupancy unlike the helper's 2 of 8 show that the card builds its line
    // from the state: "Squad" with 3 and 5 becomes "SQUAD · 3/5".
    state.rooms[1].roomType = QStringLiteral("Squad");
    state.rooms[1].memberCount = 3;
    state.rooms[1].maxMembers = 5;
    m_screen->setState(state);

    // The archived room is not listed.
    const QList<VoiceRoomCard *> cards = shownRoomCards();
    QCOMPARE(cards.size(), 2);
    VoiceRoomCard *card = cards.first();
    QCOMPARE(card->roomId(), QStringLiteral("r1"));
    QCOMPARE(child<QLabel>(card, "voiceRoomKind")->text(), QStringLiteral("SQUAD · 3/5"));
    QCOMPARE(child<QLabel>(card, "voiceRoomName")->text(), QStringLiteral("Room r1"));
    QTEST(child<QLabel>(card, "voiceRoomAuthorized")->text(), "authorized");
    QVERIFY(shown("voiceNoInvitedRooms").isEmpty());

    auto *join = child<QPushButton>(card, "voiceRoomJoin");
    QCOMPARE(join->text(), text);
    QCOMPARE(join->isEnabled(), enabled);
    // The signal carries the bare room id, "r1", without the "room-" prefix that the joining key
    // has.
    QSignalSpy joins(m_screen.get(), &VoiceRoomsScreen::roomJoinRequested);
    QTest::mouseClick(join, Qt::LeftButton);
    QCOMPARE(joins.size(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(joins.first().first().toString(), QStringLiteral("r1"));
}

void TestVoiceRoomsScreen::roomLanguage_data() {
    QTest::addColumn<std::optional<QString>>("preferred");
    QTest::addColumn<std::optional<QString>>("roomDefault");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<bool>("canJoin");
    QTest::addColumn<QString>("shown");
    const std::optional<QString> none;
    // The language is picked in order: the customer's own, then the room's, then the client's
    // default. All three differ here, so "日本語" can only come from the first.
    QTest::newRow("the customer's own")
        << std::optional<QString>(QStringLiteral("ja")) << std::optional<QString>(QStringLiteral("es"))
        << "ko" << true << "日本語";
    QTest::newRow("the room's") << none << std::optional<QString>(QStringLiteral("es")) << "ko" << true
                                << "Español";
    QTest::newRow("the client's default") << none << none << "ko" << true << "한국어";
    // "fr" is not among the listed languages, and the room has none, so the box falls through to
    // the client's "ms".
    QTest::newRow("an unknown code shows the default")
        << std::optional<QString>(QStringLiteral("fr")) << none << "ms" << true << "Bahasa Melayu";
    // Without an invitation the box is disabled, but it still shows the language the room would
    // use.
    QTest::newRow("not invited") << none << std::optional<QString>(QStringLiteral("ru")) << "en" << false
                                 << "Русский";
}

void TestVoiceRoomsScreen::roomLanguage() {
    QFETCH(std::optional<QString>, preferred);
    QFETCH(std::optional<QString>, roomDefault);
    QFETCH(QString, fallback);
    QFETCH(bool, canJoin);
    VoiceFlowState state;
    state.roomLanguageDefault = fallback;
    state.rooms = {room(QStringLiteral("r1"), canJoin)};
    state.rooms[0].preferredLanguage = preferred;
    state.rooms[0].defaultLanguage = roomDefault;
    // Attached before the state is set, so that filling the box and selecting the current language
    // would be caught if they were reported as a choice.
    QSignalSpy chosen(m_screen.get(), &VoiceRoomsScreen::roomLanguageChosen);
    m_screen->setState(state);
    auto *language = child<QComboBox>(shownRoomCards().first(), "voiceRoomLanguage");
    QTEST(language->currentText(), "shown");
    // The number of languages is fixed and does not depend on the room or on the codes in the
    // state.
    QCOMPARE(language->count(), 8);
    QCOMPARE(child<QLabel>(shownRoomCards().first(), "voiceRoomLanguageLabel")->text(),
             QStringLiteral("My voice / subtitle language"));
    QCOMPARE(language->isEnabled(), canJoin);
    QCOMPARE(chosen.size(), 0);
    if (!canJoin)
        return;

    // The person picks the first language: reported once, with its code.
    QTest::keyClick(language, Qt::Key_Home);
    // English is entry 0 and none of the rows that get this far start on it, so Home is a real
    // change in each of them.
    QCOMPARE(language->currentText(), QStringLiteral("English"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first(), (QVariantList{QStringLiteral("r1"), QStringLiteral("en")}));
    // The same language again says nothing new.
    QTest::keyClick(language, Qt::Key_Home);
    QCOMPARE(chosen.size(), 1);
    // Until the flow saves it, the state's language is what is shown.
    m_screen->setState(state);
    QTEST(language->currentText(), "shown");
    // Going back to the state's language is an update and not a choice, so it adds no signal.
    QCOMPARE(chosen.size(), 1);
}

// Compares card pointers across updates. Reports arrive while a person may have a language list
// open or a button focused, and a rebuilt card would lose both. Hence the cards must be updated in
// place, matched by their order or room id.
void TestVoiceRoomsScreen::updatesKeepTheCards() {
    m_rig->load({order(10406, true), order(10407, true)});
    VoiceFlowState state = connected();
    state.rooms = {room(QStringLiteral("r1")), room(QStringLiteral("r2"))};
    m_screen->setState(state);
    const QList<VoiceOrderCard *> orders = shownOrderCards();
    const QList<VoiceRoomCard *> rooms = shownRoomCards();
    QCOMPARE(orders.size(), 2);
    QCOMPARE(rooms.size(), 2);
    auto *language = child<QComboBox>(rooms.first(), "voiceRoomLanguage");

    // A network report, and a room whose occupancy moved: texts change in place.
    state.snapshot.uplinkNetworkQuality = 4;
    // Together with the grade 4 this expects "Poor" and "230 ms", while the card lists stay as
    // they were.
    state.snapshot.downlinkRttMs = 230;
    state.rooms[0].memberCount = 5;
    m_screen->setState(state);
    // Comparing lists of pointers checks that the cards are the same objects and that they stand
    // in the same order.
    QCOMPARE(shownOrderCards(), orders);
    QCOMPARE(shownRoomCards(), rooms);
    QCOMPARE(child<QComboBox>(rooms.first(), "voiceRoomLanguage"), language);
    QCOMPARE(shown("voiceNetworkQuality"), QStringLiteral("Poor"));
    QCOMPARE(shown("voiceLatency"), QStringLiteral("230 ms"));
    QCOMPARE(child<QLabel>(rooms.first(), "voiceRoomKind")->text(), QStringLiteral("SUPPORT · 5/8"));
    // The order list polled again with the same orders.
    m_rig->load({order(10406, true), order(10407, true, QStringLiteral("COMPLETED"))});
    // The second order came back as completed: its text changes, its card does not.
    QCOMPARE(shownOrderCards(), orders);
    QCOMPARE(child<QLabel>(orders.last(), "voiceOrderStatus")->text(), QStringLiteral("Completed"));

    // A room that comes and one that goes: the staying card is kept, in the new order.
    state.rooms = {room(QStringLiteral("r3")), room(QStringLiteral("r2"))};
    // r1 leaves, r3 arrives and takes the first place, and r2 stays second.
    m_screen->setState(state);
    const QList<VoiceRoomCard *> next = shownRoomCards();
    QCOMPARE(next.size(), 2);
    QCOMPARE(next.at(0)->roomId(), QStringLiteral("r3"));
    // r3 needs a card of its own. Reusing the card of r1 would pass the id check above but carry
    // over the state of another room.
    QVERIFY(next.at(0) != rooms.at(0) && next.at(0) != rooms.at(1));
    QCOMPARE(next.at(1), rooms.at(1));
    // Deferred deletes wait for the event loop, which does not run here, so they are flushed by
    // hand. findChildren() also finds hidden cards, so a count of 2 shows that the card of r1 is
    // really gone and not just out of sight.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(m_screen->findChildren<VoiceRoomCard *>().size(), 2);

    // With no rooms and no loading under way the empty text is shown; the same empty list with
    // loading on must show the spinner instead.
    state.rooms.clear();
    m_screen->setState(state);
    QCOMPARE(shown("voiceNoInvitedRooms"),
             QStringLiteral("No support or invited voice rooms are available right now."));
    QVERIFY(!child<QWidget>("voiceRoomsLoading")->isVisible());
    // Loading with none known shows the spinner instead.
    state.roomsLoading = true;
    m_screen->setState(state);
    QVERIFY(child<QWidget>("voiceRoomsLoading")->isVisible());
    QCOMPARE(shown("voiceRoomsLoadingText"), QStringLiteral("Refreshing…"));
    QVERIFY(shown("voiceNoInvitedRooms").isEmpty());
}

// --- Controls --------------------------------------------------------------

void TestVoiceRoomsScreen::controls_data() {
    // The talk button, mute or hold, is enabled when the voice state is "connected". Leaving needs
    // that too, and also that no voice operation is running. The push-to-talk switch can be used
    // in all rows, even without a call.
    QTest::addColumn<QString>("voiceState");
    QTest::addColumn<bool>("pushToTalk");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<std::optional<QString>>("joiningKey");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("talk"); // the button shown: its text
    QTest::addColumn<bool>("talkEnabled");
    QTest::addColumn<bool>("leaveEnabled");
    const std::optional<QString> none;
    QTest::newRow("connected") << "connected" << false << false << none << "Push To Talk: OFF"
                               << "Mute" << true << true;
    // The button names what a click will do, so a muted call reads "Unmute".
    QTest::newRow("connected, muted") << "connected" << false << true << none << "Push To Talk: OFF"
                                      << "Unmute" << true << true;
    QTest::newRow("connected, push-to-talk") << "connected" << true << true << none << "Push To Talk: ON"
                                             << "Hold to Talk" << true << true;
    // The call is still up while leaving, so muting stays possible, but a second leave is blocked
    // by the joining key.
    QTest::newRow("leaving") << "connected" << false << false
                             << std::optional<QString>(QStringLiteral("leave")) << "Push To Talk: OFF"
                             << "Mute" << true << false;
    QTest::newRow("idle") << "idle" << false << false << none << "Push To Talk: OFF"
                          << "Mute" << false << false;
    QTest::newRow("idle, push-to-talk") << "idle" << true << false << none << "Push To Talk: ON"
                                        << "Hold to Talk" << false << false;
    // Push-to-talk shows the hold button before the call is up, but disabled.
    QTest::newRow("joining") << "joining" << true << true << std::optional<QString>(QStringLiteral("order-1"))
                             << "Push To Talk: ON"
                             << "Hold to Talk" << false << false;
    QTest::newRow("error") << "error" << false << false << none << "Push To Talk: OFF"
                           << "Mute" << false << false;
}

void TestVoiceRoomsScreen::controls() {
    QFETCH(QString, voiceState);
    QFETCH(bool, pushToTalk);
    QFETCH(bool, muted);
    QFETCH(std::optional<QString>, joiningKey);
    QFETCH(bool, talkEnabled);
    VoiceFlowState state = connected(pushToTalk);
    state.snapshot.state = voiceState;
    state.snapshot.muted = muted;
    state.joiningKey = joiningKey;
    m_screen->setState(state);

    auto *toggle = child<QPushButton>("voicePushToTalk");
    auto *hold = child<QPushButton>("voiceHoldToTalk");
    auto *mute = child<QPushButton>("voiceMute");
    QTEST(toggle->text(), "toggle");
    QCOMPARE(toggle->property("active").toBool(), pushToTalk);
    QVERIFY(toggle->isEnabled());
    // Hold-to-talk takes the mute button's place.
    QCOMPARE(hold->isVisible(), pushToTalk);
    QCOMPARE(mute->isVisible(), !pushToTalk);
    // Just one of the two is on display, so the text and enabled columns apply to that one.
    QPushButton *talk = pushToTalk ? hold : mute;
    QTEST(talk->text(), "talk");
    QCOMPARE(talk->isEnabled(), talkEnabled);
    QTEST(child<QPushButton>("voiceLeave")->isEnabled(), "leaveEnabled");
    QCOMPARE(child<QPushButton>("voiceLeave")->text(), QStringLiteral("Leave Voice"));

    QSignalSpy toggled(m_screen.get(), &VoiceRoomsScreen::pushToTalkToggled);
    QSignalSpy mutes(m_screen.get(), &VoiceRoomsScreen::muteToggled);
    QSignalSpy leaves(m_screen.get(), &VoiceRoomsScreen::leaveRequested);
    // A click only asks for the change; the buttons swap when the next state arrives. If the click
    // itself hid the mute button, the count of mute signals below would come out short.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(toggled.size(), 1);
    // With push-to-talk on, the mute button is hidden and not clicked, so no mute signal is
    // expected in those rows.
    if (mute->isVisible())
        QTest::mouseClick(mute, Qt::LeftButton);
    QCOMPARE(mutes.size(), !pushToTalk && talkEnabled ? 1 : 0);
    QTest::mouseClick(child<QPushButton>("voiceLeave"), Qt::LeftButton);
    QCOMPARE(leaves.size(), child<QPushButton>("voiceLeave")->isEnabled() ? 1 : 0);
}

void TestVoiceRoomsScreen::holdToTalk() {
    m_screen->setState(connected(true));
    auto *hold = child<QPushButton>("voiceHoldToTalk");
    // Both counters run through the whole test. Each way of ending a hold must add exactly one
    // talkUp, because a missing one would leave the microphone open and a second one would end a
    // talk that is already over.
    QSignalSpy downs(m_screen.get(), &VoiceRoomsScreen::talkDown);
    QSignalSpy ups(m_screen.get(), &VoiceRoomsScreen::talkUp);

    // Pointer down and up.
    QTest::mousePress(hold, Qt::LeftButton);
    QCOMPARE(downs.size(), 1);
    QCOMPARE(ups.size(), 0);
    QTest::mouseRelease(hold, Qt::LeftButton);
    QCOMPARE(ups.size(), 1);

    // Held, then the pointer leaves the button.
    QTest::mousePress(hold, Qt::LeftButton);
    QCOMPARE(downs.size(), 2);
    // Built by hand to describe a drag: the left button is still held, and the pointer is 40
    // pixels past the lower right corner of the widget.
    QMouseEvent away(QEvent::MouseMove, QPointF(hold->width() + 40, hold->height() + 40),
                     hold->mapToGlobal(QPointF(hold->width() + 40, hold->height() + 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hold, &away);
    QCOMPARE(ups.size(), 2);
    // The hold ended when the pointer left, so the late release outside must not be reported
    // again.
    QTest::mouseRelease(hold, Qt::LeftButton, {}, QPoint(hold->width() + 40, hold->height() + 40));
    QCOMPARE(ups.size(), 2);

    // Space held with key repeat talks once; its release ends it.
    hold->setFocus();
    QTest::keyPress(hold, Qt::Key_Space);
    // The last argument marks the event as auto-repeat, as the system sends while a key is held.
    // One real press and two repeats must give a single talkDown.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(hold, &repeat);
    QApplication::sendEvent(hold, &repeat);
    QCOMPARE(downs.size(), 3);
    QTest::keyRelease(hold, Qt::Key_Space);
    QCOMPARE(ups.size(), 3);

    // Held when the call drops: the button is disabled and talking ends.
    QTest::mousePress(hold, Qt::LeftButton);
    QCOMPARE(downs.size(), 4);
    // The mouse is not released here. The talkUp has to come from the state that disables the
    // button, or the talk would outlive the call.
    VoiceFlowState dropped = connected(true);
    dropped.snapshot.state = QStringLiteral("error");
    m_screen->setState(dropped);
    QCOMPARE(ups.size(), 4);
    // Held when push-to-talk turns off: the button goes and talking ends.
    m_screen->setState(connected(true));
    // The hold before this one was cut short without a release. A new press must still be counted,
    // so the button has to have cleared its held state.
    QTest::mousePress(hold, Qt::LeftButton);
    QCOMPARE(downs.size(), 5);
    m_screen->setState(connected(false));
    QCOMPARE(ups.size(), 5);
    // Turning push-to-talk off must end the talk without starting another.
    QCOMPARE(downs.size(), 5);
}

// --- Hotkey ----------------------------------------------------------------

void TestVoiceRoomsScreen::hotkeyRow_data() {
    QTest::addColumn<bool>("insideHost");
    QTest::addColumn<bool>("pushToTalk");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("status"); // empty: no status shown
    // With push-to-talk off there is no status line, though the hotkey can still be chosen.
    QTest::newRow("off") << true << false << false << ""
                         << "";
    QTest::newRow("registered") << true << true << true << ""
                                << "Global PTT ready · F10";
    QTest::newRow("refused") << true << true << false << "key taken by another program"
                             << "Global PTT unavailable: key taken by another program";
    // Neither registered nor refused means the answer is still awaited, which reads "Connecting…".
    QTest::newRow("on its way") << true << true << false << ""
                                << "Connecting…";
    // The same flags as the row above, but outside the Host no registration is awaited, so the
    // line stays empty.
    QTest::newRow("outside the Host") << false << true << false << ""
                                      << "";
}

void TestVoiceRoomsScreen::hotkeyRow() {
    QFETCH(bool, insideHost);
    QFETCH(bool, pushToTalk);
    QFETCH(bool, registered);
    QFETCH(QString, error);
    VoiceFlowState state = connected(pushToTalk);
    state.insideHost = insideHost;
    // F10 has neighbours on both sides in the list, so the Down key below has somewhere to go:
    // F11.
    state.hotkey = QStringLiteral("F10");
    state.hotkeyRegistered = registered;
    state.hotkeyError = error;
    QSignalSpy chosen(m_screen.get(), &VoiceRoomsScreen::hotkeyChosen);
    m_screen->setState(state);

    auto *hotkey = child<QComboBox>("voiceHotkey");
    QCOMPARE(shown("voiceHotkeyLabel"), QStringLiteral("Global PTT hotkey"));
    QCOMPARE(itemTexts(*hotkey), (QStringList{"F6", "F7", "F8", "F9", "F10", "F11", "F12"}));
    QCOMPARE(hotkey->currentText(), QStringLiteral("F10"));
    // The selector depends on the Host alone and not on push-to-talk, so a key can be picked
    // before the mode is turned on.
    QCOMPARE(hotkey->isEnabled(), insideHost);
    QTEST(shown("voiceHotkeyStatus"), "status");
    QCOMPARE(chosen.size(), 0);
    // The selector is disabled outside the Host, so there is no choice to try.
    if (!insideHost)
        return;
    QTest::keyClick(hotkey, Qt::Key_Down);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toString(), QStringLiteral("F11"));
}

// --- Head, message line and status ----------------------------------------

void TestVoiceRoomsScreen::headAndStatus() {
    VoiceFlowState state;
    state.messageLine = QStringLiteral("Could not join desktop voice: VOICE_ENDPOINT_CLAIM_REJECTED");
    state.snapshot.state = QStringLiteral("error");
    // Loading the rooms also occupies the refresh button: it changes its text and takes no clicks
    // until a state without loading arrives.
    state.roomsLoading = true;
    m_screen->setState(state);
    auto *refresh = child<QPushButton>("voiceRefresh");
    QCOMPARE(refresh->text(), QStringLiteral("Refreshing…"));
    QVERIFY(!refresh->isEnabled());
    QCOMPARE(shown("voiceMessage"), state.messageLine);
    QCOMPARE(child<QLabel>("voiceMessage")->property("tone").toString(), QStringLiteral("error"));
    QCOMPARE(shown("voiceStateText"), QStringLiteral("Connection error"));
    QCOMPARE(shown("voiceRoomLine"),
             QStringLiteral("Desktop voice is temporarily unavailable. You can join from the browser."));
    QCOMPARE(shown("voicePanelEyebrow"), QStringLiteral("Quolm Voice"));

    // Replaces the whole state, which also ends the loading, so the refresh button must come back.
    state = connected();
    state.messageLine = QStringLiteral("Desktop voice connected.");
    m_screen->setState(state);
    QVERIFY(refresh->isEnabled());
    QCOMPARE(refresh->text(), QStringLiteral("Refresh"));
    QSignalSpy refreshes(m_screen.get(), &VoiceRoomsScreen::refreshRequested);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(refreshes.size(), 1);
    QCOMPARE(child<QLabel>("voiceMessage")->property("tone").toString(), QStringLiteral("success"));
    QCOMPARE(shown("voiceStateText"), QStringLiteral("Connected"));
    // During a call the line shows the room key from the snapshot in place of a hint.
    QCOMPARE(shown("voiceRoomLine"), QStringLiteral("order-so_10406"));

    // Starts again from an empty state, so the message and call details of the steps before must
    // disappear from the screen.
    state = VoiceFlowState();
    state.desktopReady = true;
    m_screen->setState(state);
    QVERIFY(shown("voiceMessage").isEmpty());
    QCOMPARE(shown("voiceStateText"), QStringLiteral("Not connected"));
    QCOMPARE(shown("voiceRoomLine"),
             QStringLiteral("Choose a room below to join without opening a browser."));

    // Every text follows the interface language.
    m_rig->language->change(QStringLiteral("zh-CN"));
    // The language changes without a new state, so the screen has to set its texts again by
    // itself. The title is compared exactly; the other two need only have left English, which
    // covers a text from the state and an entry inside a box.
    QCOMPARE(child<QLabel>("headingTitle")->text(), QStringLiteral("语音房间"));
    QVERIFY(shown("voiceStateText") != QStringLiteral("Not connected"));
    QVERIFY(child<QComboBox>("voiceMicrophone")->itemText(0) != QStringLiteral("System default"));
}

void TestVoiceRoomsScreen::everyControlIsNamed() {
    m_rig->load({order(10406, true)});
    // Push-to-talk is on so that the hold button is on display, and one order and one room are
    // present so that the controls inside cards are checked as well.
    VoiceFlowState state = connected(true);
    state.insideHost = true;
    state.rooms = {room(QStringLiteral("r1"))};
    state.microphones = Devices{{QStringLiteral("mic-a"), QString()}};
    m_screen->setState(state);
    // Collects the class names of the controls the check came across. Without the contains() lines
    // below, an empty result could also mean that these kinds were not looked at.
    QSet<QString> kinds;
    QCOMPARE(test::UnnamedControls::under(*m_screen, &kinds), QStringList());
    QVERIFY(kinds.contains(QStringLiteral("quolm::ui::VoiceDeviceSelector")));
    QVERIFY(kinds.contains(QStringLiteral("quolm::ui::HoldToTalkButton")));
    QVERIFY(kinds.contains(QStringLiteral("QComboBox")));
    // The selectors are named by their visible labels, and labelled by them.
    const auto labelledBy = [](QWidget *control) {
        // Asks for the accessible objects that label the control and takes the name of the first.
        // No relation gives an empty string, which then fails the comparison with the visible
        // label.
        const auto relations = QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label);
        return relations.isEmpty() ? QString() : relations.first().first->text(QAccessible::Name);
    };
    const QList<QPair<QComboBox *, QString>> selectors{
        {child<QComboBox>("voiceMicrophone"), QStringLiteral("Microphone")},
        {child<QComboBox>("voiceSpeaker"), QStringLiteral("Speaker")},
        {child<QComboBox>("voiceHotkey"), QStringLiteral("Global PTT hotkey")},
        {shownRoomCards().first()->findChild<QComboBox *>("voiceRoomLanguage"),
         QStringLiteral("My voice / subtitle language")},
    };
    for (const auto &[box, label] : selectors) {
        // Only the start is compared, because a name may say more than the label: the room's
        // selector adds ", Room r1".
        QVERIFY(box->accessibleName().startsWith(label));
        QCOMPARE(labelledBy(box), label);
    }
    // A room's selector says which room it is for.
    QCOMPARE(selectors.last().first->accessibleName(),
             QStringLiteral("My voice / subtitle language, Room r1"));
    // Every order's and room's buttons say which one they act on.
    QCOMPARE(shownOrderCards().first()->findChild<QPushButton *>("voiceOrderJoin")->accessibleName(),
             QStringLiteral("Join in Quolm Raruri, ORDER #10406"));
    QCOMPARE(shownRoomCards().first()->findChild<QPushButton *>("voiceRoomJoin")->accessibleName(),
             QStringLiteral("Join in Quolm Raruri, Room r1"));
}

// The place for captions is hidden while it is empty and shows itself once a panel is put into its
// layout; the test sets no visibility itself.
void TestVoiceRoomsScreen::captionPlace() {
    QWidget *place = m_screen->captionPlace();
    QVERIFY(!place->isVisible());
    auto *panel = new QLabel(QStringLiteral("captions"));
    // Adding the panel to the layout makes the place its parent, so the place would delete it if
    // the test stopped early.
    place->layout()->addWidget(panel);
    // Retries while running the event loop, because the place may react only after a posted event.
    QTRY_VERIFY(place->isVisible());
    QVERIFY(panel->isVisible());
    // Deleting the widget also takes it out of the layout, which is the signal for the place to
    // hide again.
    delete panel;
    QTRY_VERIFY(!place->isVisible());
}

// Widgets need a full QApplication, which this main creates before the tests run.
QTEST_MAIN(TestVoiceRoomsScreen)
#include "tst_voiceroomsscreen.moc"
