// Voice through the main window's own widgets, offscreen, against the
// stand-in services' simulated rooms: joining an order room from each of its
// buttons, the network and a reconnection as the room reports them,
// push-to-talk, mute and leave from the view and the dock, a support room
// and its language, desktop voice that is not ready, and joins that fail.
// Every action is a click or a key on a control; the room is read back from
// the stand-in.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "support/UnnamedControls.h"
#include "ui/catalog/HomeView.h"
#include "ui/orders/OrderDetailView.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersView.h"
#include "ui/orders/VoiceInBrowser.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/voice/VoiceDock.h"
#include "ui/voice/VoiceFlow.h"
#include "ui/voice/VoiceMessageLine.h"
#include "ui/voice/VoiceOrderCard.h"
#include "ui/voice/VoiceRoomCard.h"
#include "ui/voice/VoiceRoomsScreen.h"
#include "ui/voice/kit/SimulatedRoomKit.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/ToggleButton.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString order = QStringLiteral("so_20418");
const QString orderRoom = QStringLiteral("order-so_20418");
const QString lobbyRoom = QStringLiteral("room-vr_lobby");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString text(const QWidget *root, const char *name) {
    auto *label = root ? root->findChild<QLabel *>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

} // namespace

class VoiceRoomsFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        m_opened.clear();
        m_app.makeAudioKit = [](HttpClient &http, const QUrl &voiceOrigin) {
            return std::unique_ptr<AudioRoomKit>(std::make_unique<SimulatedRoomKit>(http, voiceOrigin));
        };
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        // Outside the Host the page would go to this machine's browser.
        m_app.ui().voiceInBrowser().setPageOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        m_app.signIn();
        QTRY_VERIFY(!m_app.ui().orders().orders().isEmpty());
        QVERIFY(dock());
    }

    void cleanup() { m_app.stop(); }

    // Each of the order's join buttons enters the same room; the dock then
    // shows it on every view.
    void joinsTheOrderRoomFrom_data() {
        QTest::addColumn<QString>("place");
        // What the button reads while its join runs; empty: it only turns off.
        QTest::addColumn<QString>("joiningText");
        QTest::newRow("the voice view's order card") << "voice"
                                                     << "Joining…";
        QTest::newRow("the order detail's Join Voice") << "detail"
                                                       << "Joining…";
        QTest::newRow("the home view's order voice") << "home"
                                                     << "";
    }

    void joinsTheOrderRoomFrom() {
        QFETCH(QString, place);
        QFETCH(QString, joiningText);
        // The token waits a little, so the join is seen running.
        planFault({{"method", "POST"},
                   {"path", "/api/v1/orders/so_20418/voice/token"},
                   {"passThrough", true},
                   {"delayMs", 300}});
        QPushButton *join = joinButton(place);
        QVERIFY(join);
        QTRY_VERIFY(join->isEnabled());
        click(join);
        QVERIFY(!join->isEnabled());
        if (!joiningText.isEmpty())
            QCOMPARE(join->text(), joiningText);

        QTRY_COMPARE_WITH_TIMEOUT(m_app.ui().voiceLine().text(), QStringLiteral("Desktop voice connected."),
                                  10000);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
        if (place == QLatin1String("voice")) {
            QCOMPARE(text(voiceView(), "voiceMessage"), QStringLiteral("Desktop voice connected."));
            QVERIFY(voiceView()->findChild<QLabel *>(QStringLiteral("voiceMessage"))->isVisible());
        }

        VoiceDock *shown = dock();
        for (const ShellView view :
             {ShellView::Home, ShellView::Orders, ShellView::Messages, ShellView::Voice}) {
            m_app.shell().switchView(view);
            QCOMPARE(dock(), shown);
            QVERIFY(shown->isVisible());
            QCOMPARE(dockRoom()->accessibleName(), orderRoom);
            QCOMPARE(dockStatus(), QStringLiteral("Microphone active"));
            QVERIFY(dockButton("voiceDockLeave")->isEnabled());
        }
        QCOMPARE(text(voiceView(), "voiceStateText"), QStringLiteral("Connected"));
        QCOMPARE(text(voiceView(), "voiceRoomLine"), orderRoom);
        QCOMPARE(orderJoin()->text(), QStringLiteral("Join in Quolm Raruri"));
    }

    // The strip follows each report in place: the same cards and labels
    // carry the new texts.
    void theNetworkStripFollowsTheRoomsReports_data() {
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("rttMs");
        QTest::addColumn<QString>("qualityText");
        QTest::addColumn<QString>("latencyText");
        QTest::newRow("very poor, slow") << 5 << 180 << "Very poor"
                                         << "180 ms";
        QTest::newRow("the worst grade") << 6 << 1200 << "Very poor"
                                         << "1200 ms";
        QTest::newRow("excellent, quick") << 1 << 12 << "Excellent"
                                          << "12 ms";
    }

    void theNetworkStripFollowsTheRoomsReports() {
        QFETCH(int, quality);
        QFETCH(int, rttMs);
        QFETCH(QString, qualityText);
        QFETCH(QString, latencyText);
        joinFromTheVoiceView();
        if (QTest::currentTestFailed())
            return;
        const QPointer<VoiceOrderCard> card = orderCard();
        const QList<VoiceRoomCard *> roomCards = voiceView()->findChildren<VoiceRoomCard *>();
        QVERIFY(!roomCards.isEmpty());
        auto *qualityLabel = voiceView()->findChild<QLabel *>(QStringLiteral("voiceNetworkQuality"));

        setNetwork({{"room", orderRoom}, {"quality", quality}, {"rttMs", rttMs}, {"reportIntervalMs", 50}});
        QTRY_COMPARE(text(voiceView(), "voiceNetworkQuality"), qualityText);
        QTRY_COMPARE(text(voiceView(), "voiceLatency"), latencyText);
        // A few more reports change nothing that is shown.
        QTest::qWait(200);
        QCOMPARE(text(voiceView(), "voiceLatency"), latencyText);
        QCOMPARE(orderCard(), card.data());
        QCOMPARE(voiceView()->findChildren<VoiceRoomCard *>(), roomCards);
        QCOMPARE(voiceView()->findChild<QLabel *>(QStringLiteral("voiceNetworkQuality")), qualityLabel);
    }

    // A cut in the room's connection shows as reconnecting, in the dock and
    // on the strip, and goes by itself.
    void anInterruptionReconnects() {
        joinFromTheVoiceView();
        if (QTest::currentTestFailed())
            return;
        setNetwork({{"room", orderRoom}, {"quality", 2}, {"rttMs", 60}, {"reportIntervalMs", 50}});
        QTRY_COMPARE(text(voiceView(), "voiceNetworkQuality"), QStringLiteral("Good"));

        setNetwork({{"room", orderRoom}, {"interruptSeconds", 1}});
        QTRY_COMPARE(dockStatus(), QStringLiteral("Reconnecting"));
        QCOMPARE(text(voiceView(), "voiceNetworkQuality"), QStringLiteral("Reconnecting…"));
        // A room being reconnected can be left, not talked into.
        QVERIFY(dockButton("voiceDockLeave")->isEnabled());
        QVERIFY(!dockButton("voiceDockMute")->isEnabled());

        QTRY_COMPARE_WITH_TIMEOUT(dockStatus(), QStringLiteral("Microphone active"), 6000);
        QTRY_COMPARE(text(voiceView(), "voiceNetworkQuality"), QStringLiteral("Good"));
        QVERIFY(dockButton("voiceDockMute")->isEnabled());
        QCOMPARE(memberIn(orderRoom), QStringLiteral("talking"));
    }

    // The room hears what the push-to-talk switch, the dock's hold-to-talk
    // and its mute say.
    void pushToTalkAndMuteReachTheRoom() {
        joinFromTheVoiceView();
        if (QTest::currentTestFailed())
            return;
        auto *pushToTalk = voiceView()->findChild<QPushButton *>(QStringLiteral("voicePushToTalk"));
        QCOMPARE(pushToTalk->text(), QStringLiteral("Push To Talk: OFF"));
        click(pushToTalk);
        QCOMPARE(pushToTalk->text(), QStringLiteral("Push To Talk: ON"));
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("muted"));
        QTRY_COMPARE(dockStatus(), QStringLiteral("Microphone muted"));
        QPushButton *talk = dockButton("voiceDockTalk");
        QVERIFY(talk->isVisible());
        QVERIFY(!dockButton("voiceDockMute")->isVisible());
        QCOMPARE(talk->text(), QStringLiteral("Hold to talk"));
        // Every control of the view and the dock has a name to be read by.
        QCOMPARE(test::UnnamedControls::under(*voiceView()), QStringList());
        QCOMPARE(test::UnnamedControls::under(*dock()), QStringList());

        QTest::mousePress(talk, Qt::LeftButton);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
        QTRY_COMPARE(dockStatus(), QStringLiteral("Microphone active"));
        QTest::mouseRelease(talk, Qt::LeftButton);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("muted"));
        QTRY_COMPARE(dockStatus(), QStringLiteral("Microphone muted"));

        // Off again: talking is open, and the mute takes the hold's place.
        click(pushToTalk);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
        auto *mute = dock()->findChild<ToggleButton *>(QStringLiteral("voiceDockMute"));
        QTRY_VERIFY(mute->isVisible());
        QVERIFY(!talk->isVisible());
        QVERIFY(!mute->isOn());
        click(mute);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("muted"));
        QTRY_VERIFY(mute->isOn());
        QCOMPARE(mute->text(), QStringLiteral("Unmute"));
        click(mute);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
        QTRY_VERIFY(!mute->isOn());
    }

    void leavingFromTheDock() {
        joinFromTheVoiceView();
        if (QTest::currentTestFailed())
            return;
        click(dockButton("voiceDockLeave"));
        QTRY_COMPARE(text(voiceView(), "voiceMessage"), QStringLiteral("Desktop voice disconnected."));
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("absent"));
        QTRY_COMPARE(text(voiceView(), "voiceStateText"), QStringLiteral("Not connected"));
        for (const char *part : {"voiceDockTalk", "voiceDockMute", "voiceDockLeave"})
            QVERIFY2(!dockButton(part)->isVisible(), part);
        QVERIFY(!dock()->findChild<QLabel *>(QStringLiteral("voiceDockStatus"))->isVisible());
        QCOMPARE(dockRoom()->accessibleName(), QStringLiteral("Voice not connected"));
        // Nothing runs any more: the order can be joined again.
        QTRY_VERIFY(orderJoin()->isEnabled());
    }

    // What each room card offers follows the stand-in's rooms list.
    void roomCardsSayWhetherTheyCanJoin_data() {
        QTest::addColumn<QString>("roomId");
        QTest::addColumn<QJsonObject>("change");
        // Empty: the room has no card.
        QTest::addColumn<QString>("joinText");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("a support lobby") << "vr_lobby" << QJsonObject() << "Join in Quolm Raruri" << true;
        QTest::newRow("invitation required") << "vr_vip" << QJsonObject() << "Invitation required" << false;
        QTest::newRow("no desktop transport")
            << "vr_web" << QJsonObject() << "Desktop voice is being connected" << false;
        QTest::newRow("archived") << "vr_season1" << QJsonObject() << "" << false;
        QTest::newRow("invited meanwhile")
            << "vr_vip" << QJsonObject{{"canJoin", true}} << "Join in Quolm Raruri" << true;
        QTest::newRow("transport lost meanwhile") << "vr_lobby" << QJsonObject{{"transportReady", false}}
                                                  << "Desktop voice is being connected" << false;
        QTest::newRow("archived meanwhile")
            << "vr_lobby" << QJsonObject{{"status", "archived"}} << "" << false;
    }

    void roomCardsSayWhetherTheyCanJoin() {
        QFETCH(QString, roomId);
        QFETCH(QJsonObject, change);
        QFETCH(QString, joinText);
        QFETCH(bool, enabled);
        QVERIFY(showVoiceView());
        QTRY_VERIFY(roomCard(QStringLiteral("vr_lobby")));
        QTRY_VERIFY(refreshButton()->isEnabled());
        if (!change.isEmpty()) {
            QCOMPARE(m_app.services()
                         .send("POST", QStringLiteral("/dev/voice/rooms/") + roomId, json(change))
                         .status,
                     200);
            click(refreshButton());
            QTRY_VERIFY(refreshButton()->isEnabled());
        }
        VoiceRoomCard *card = roomCard(roomId);
        if (joinText.isEmpty()) {
            QVERIFY(!card);
            return;
        }
        QVERIFY(card);
        auto *join = card->findChild<QPushButton *>(QStringLiteral("voiceRoomJoin"));
        QCOMPARE(join->text(), joinText);
        QCOMPARE(join->isEnabled(), enabled);
        QVERIFY(join->accessibleName().startsWith(joinText + QStringLiteral(", ")));
    }

    // A support room is joined from its card, and its language is the
    // customer's to set.
    void aSupportRoomAndItsLanguage() {
        QVERIFY(showVoiceView());
        QTRY_VERIFY(roomCard(QStringLiteral("vr_lobby")));
        auto *join =
            roomCard(QStringLiteral("vr_lobby"))->findChild<QPushButton *>(QStringLiteral("voiceRoomJoin"));
        QTRY_VERIFY(join->isEnabled());
        click(join);
        QCOMPARE(join->text(), QStringLiteral("Joining…"));
        QTRY_COMPARE_WITH_TIMEOUT(text(voiceView(), "voiceStateText"), QStringLiteral("Connected"), 10000);
        QTRY_COMPARE(memberIn(lobbyRoom), QStringLiteral("talking"));
        QCOMPARE(memberIn(orderRoom), QStringLiteral("absent"));
        QCOMPARE(dockRoom()->accessibleName(), lobbyRoom);
        QCOMPARE(text(voiceView(), "voiceMessage"), QStringLiteral("Desktop voice connected."));

        auto *language =
            roomCard(QStringLiteral("vr_lobby"))->findChild<QComboBox *>(QStringLiteral("voiceRoomLanguage"));
        QCOMPARE(language->currentData().toString(), QStringLiteral("en"));
        language->setFocus();
        QTest::keyClick(language, Qt::Key_Down);
        const QString chosen = language->currentData().toString();
        QVERIFY(chosen != QLatin1String("en"));
        QTRY_COMPARE(text(voiceView(), "voiceMessage"), QStringLiteral("Voice language preference saved."));
        QCOMPARE(savedLanguageOf(QStringLiteral("vr_lobby")), chosen);

        // A refresh reads the saved language back, with the room still joined.
        click(refreshButton());
        QTRY_VERIFY(refreshButton()->isEnabled());
        QCOMPARE(roomCard(QStringLiteral("vr_lobby"))
                     ->findChild<QComboBox *>(QStringLiteral("voiceRoomLanguage"))
                     ->currentData()
                     .toString(),
                 chosen);
        QCOMPARE(memberIn(lobbyRoom), QStringLiteral("talking"));
    }

    // Without desktop voice the desktop joins say so and stay off; the
    // browser still opens the room.
    void desktopVoiceNotReady_data() {
        QTest::addColumn<QString>("flag");
        QTest::newRow("no signer") << "signerConfigured";
        QTest::newRow("no endpoint coordinator") << "coordinatorConfigured";
    }

    void desktopVoiceNotReady() {
        QFETCH(QString, flag);
        QVERIFY(showVoiceView());
        QTRY_VERIFY(orderJoin() && orderJoin()->isEnabled());
        // The refresh of entering the view is over.
        QTRY_VERIFY(refreshButton()->isEnabled());
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/voice"), json({{flag, false}})).status,
                 200);
        click(refreshButton());
        QTRY_COMPARE(orderJoin()->text(), QStringLiteral("Desktop voice is being connected"));
        QVERIFY(!orderJoin()->isEnabled());
        QCOMPARE(text(voiceView(), "voiceRoomLine"),
                 QStringLiteral("Desktop voice is temporarily unavailable. You can join from the browser."));

        QPushButton *detailJoin = joinButton(QStringLiteral("detail"));
        QVERIFY(detailJoin);
        QCOMPARE(detailJoin->text(), QStringLiteral("Join Voice"));
        QVERIFY(!detailJoin->isEnabled());
        QPushButton *homeJoin = joinButton(QStringLiteral("home"));
        QVERIFY(homeJoin);
        QTRY_VERIFY(!m_app.ui().voiceFlow().state().roomsLoading);
        QVERIFY(!homeJoin->isEnabled());

        QVERIFY(showVoiceView());
        QTRY_VERIFY(orderCard());
        auto *browser = orderCard()->findChild<QPushButton *>(QStringLiteral("voiceOrderBrowser"));
        QCOMPARE(browser->text(), QStringLiteral("Join from Browser"));
        QVERIFY(browser->isEnabled());
        click(browser);
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().path(), QStringLiteral("/voice-lobby/so_20418"));
        QCOMPARE(m_app.alerts(), QStringList());
        QCOMPARE(memberIn(orderRoom), QStringLiteral("absent"));
    }

    // A join that fails says why on the line, leaves nobody in the room and
    // lets the order be joined again.
    void aFailedJoinLeavesNoMember_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("line");
        // The room was entered before the failure.
        QTest::addColumn<bool>("entered");
        QTest::newRow("a claim refused after entering")
            << QJsonObject{{"method", "POST"},
                           {"path", "/api/v1/voice/endpoint/claim"},
                           {"status", 200},
                           {"error", "NOT_GRANTED"}}
            << "Could not join desktop voice: VOICE_ENDPOINT_CLAIM_REJECTED" << true;
        QTest::newRow("a token refused with its code")
            << QJsonObject{{"method", "POST"},
                           {"path", "/api/v1/orders/so_20418/voice/token"},
                           {"status", 409},
                           {"error", "VOICE_ROOM_BUSY"}}
            << "Could not join desktop voice: VOICE_ROOM_BUSY" << false;
        QTest::newRow("a token answer that is no JSON")
            << QJsonObject{{"method", "POST"},
                           {"path", "/api/v1/orders/so_20418/voice/token"},
                           {"status", 502},
                           {"notJson", true}}
            << "Could not join desktop voice: VOICE_TOKEN_FAILED" << false;
    }

    void aFailedJoinLeavesNoMember() {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, line);
        QFETCH(bool, entered);
        QVERIFY(showVoiceView());
        QTRY_VERIFY(orderJoin() && orderJoin()->isEnabled());
        planFault(fault);
        click(orderJoin());
        QTRY_COMPARE_WITH_TIMEOUT(text(voiceView(), "voiceMessage"), line, 10000);
        QTRY_COMPARE(text(voiceView(), "voiceStateText"), QStringLiteral("Not connected"));
        QCOMPARE(roomListed(orderRoom), entered);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("absent"));
        QTRY_VERIFY(orderJoin()->isEnabled());
        QCOMPARE(orderJoin()->text(), QStringLiteral("Join in Quolm Raruri"));
        QVERIFY(!dock()->findChild<QLabel *>(QStringLiteral("voiceDockStatus"))->isVisible());
        QVERIFY(!dockButton("voiceDockLeave")->isVisible());
        // The same button joins once the fault is spent.
        click(orderJoin());
        QTRY_COMPARE_WITH_TIMEOUT(text(voiceView(), "voiceStateText"), QStringLiteral("Connected"), 10000);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
    }

private:
    VoiceRoomsScreen *voiceView() const { return m_app.layout().findChild<VoiceRoomsScreen *>(); }

    VoiceDock *dock() const { return m_app.layout().dockArea()->findChild<VoiceDock *>(); }

    QPushButton *dockButton(const char *name) const {
        return dock()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    QPushButton *dockRoom() const { return dockButton("voiceDockRoom"); }

    QString dockStatus() const {
        auto *status = dock()->findChild<QLabel *>(QStringLiteral("voiceDockStatus"));
        return status->isVisible() ? status->text() : QStringLiteral("<hidden>");
    }

    QPushButton *refreshButton() const {
        return voiceView()->findChild<QPushButton *>(QStringLiteral("voiceRefresh"));
    }

    VoiceOrderCard *orderCard() const {
        if (!voiceView())
            return nullptr;
        for (VoiceOrderCard *card : voiceView()->findChildren<VoiceOrderCard *>()) {
            if (card->orderId() == order)
                return card;
        }
        return nullptr;
    }

    QPushButton *orderJoin() const {
        VoiceOrderCard *card = orderCard();
        return card ? card->findChild<QPushButton *>(QStringLiteral("voiceOrderJoin")) : nullptr;
    }

    VoiceRoomCard *roomCard(const QString &roomId) const {
        for (VoiceRoomCard *card : voiceView()->findChildren<VoiceRoomCard *>()) {
            if (card->roomId() == roomId && card->isVisible())
                return card;
        }
        return nullptr;
    }

    // The voice view, once the rooms refresh that showing it starts has
    // answered: its success clears the message line, which would race with a
    // join's message.
    bool showVoiceView() {
        m_app.shell().switchView(ShellView::Voice);
        return QTest::qWaitFor([this] { return !m_app.ui().voiceFlow().state().roomsLoading; }, 10000);
    }

    // Goes to place and gives its join button of the demo order.
    QPushButton *joinButton(const QString &place) {
        if (place == QLatin1String("voice")) {
            if (!showVoiceView())
                return nullptr;
            if (!QTest::qWaitFor([this] { return orderJoin() != nullptr; }))
                return nullptr;
            return orderJoin();
        }
        if (place == QLatin1String("home")) {
            m_app.shell().switchView(ShellView::Home);
            auto *home = m_app.layout().findChild<HomeView *>();
            return home ? home->findChild<QPushButton *>(QStringLiteral("homeOrderVoice")) : nullptr;
        }
        m_app.shell().switchView(ShellView::Orders);
        auto *orders = m_app.layout().findChild<OrdersView *>();
        if (!orders)
            return nullptr;
        // The order list is the way in, as the customer goes.
        QListView &list = orders->list();
        int row = -1;
        for (int each = 0; each < orders->model().rowCount(); ++each) {
            if (orders->model().orderAt(each).id == order)
                row = each;
        }
        if (row < 0)
            return nullptr;
        const QModelIndex index = orders->model().index(row);
        list.scrollTo(index);
        if (!QTest::qWaitFor([&] { return list.visualRect(index).isValid(); }))
            return nullptr;
        m_app.layout().mainArea()->ensureWidgetVisible(&list);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
        if (m_app.ui().orders().selectedOrderId() != order || !orders->detail().isVisible())
            return nullptr;
        return orders->detail().findChild<QPushButton *>(QStringLiteral("orderJoinVoice"));
    }

    // A click lands wherever the pointer is in the window: once the control
    // is laid out, it is scrolled into view, as the customer would see it.
    void click(QAbstractButton *button) {
        QVERIFY(button);
        QWidget *window = button->window();
        const auto hit = [button, window] {
            QWidget *under = window->childAt(button->mapTo(window, button->rect().center()));
            return under == button || button->isAncestorOf(under);
        };
        const bool shown = QTest::qWaitFor([&] {
            m_app.layout().mainArea()->ensureWidgetVisible(button);
            return hit();
        });
        QVERIFY2(shown, qPrintable(button->objectName() + QStringLiteral(" is not to be seen")));
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + QStringLiteral(" is off")));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void joinFromTheVoiceView() {
        QPushButton *join = joinButton(QStringLiteral("voice"));
        QVERIFY(join);
        QTRY_VERIFY(join->isEnabled());
        click(join);
        QTRY_COMPARE_WITH_TIMEOUT(text(voiceView(), "voiceStateText"), QStringLiteral("Connected"), 10000);
        QTRY_COMPARE(memberIn(orderRoom), QStringLiteral("talking"));
        QTRY_COMPARE(dockStatus(), QStringLiteral("Microphone active"));
    }

    void planFault(const QJsonObject &fault) {
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/faults"), json(fault)).status, 200);
    }

    void setNetwork(const QJsonObject &network) {
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/voice/network"), json(network)).status,
                 200);
    }

    QJsonArray stateRooms(const QString &roomKey) {
        return m_app.services()
            .send("GET", QStringLiteral("/dev/voice/state?room=") + roomKey)
            .json()
            .value(QStringLiteral("rooms"))
            .toArray();
    }

    // The stand-in has seen the room: somebody entered it.
    bool roomListed(const QString &roomKey) {
        for (const QJsonValue &room : stateRooms(roomKey)) {
            if (room.toObject().value(QStringLiteral("strRoomId")).toString() == roomKey)
                return true;
        }
        return false;
    }

    // "absent", "muted" or "talking": this client's member of the room, as
    // the room itself has it.
    QString memberIn(const QString &roomKey) { return m_app.services().voiceClientState(roomKey); }

    // The room's language as the account's rooms list reads it now.
    QString savedLanguageOf(const QString &roomId) {
        const QString token =
            m_app.services().signIn(test::MainUiFixture::demoAccount, test::MainUiFixture::demoPassword);
        const QJsonObject rooms =
            m_app.services().sendWithToken("GET", QStringLiteral("/api/v1/voice/rooms"), token).json();
        for (const QJsonValue &room : rooms.value(QStringLiteral("items")).toArray()) {
            if (room.toObject().value(QStringLiteral("id")).toString() == roomId)
                return room.toObject().value(QStringLiteral("preferredLanguage")).toString();
        }
        return QStringLiteral("<no room>");
    }

    test::MainUiFixture m_app;
    QList<QUrl> m_opened;
};

QTEST_MAIN(VoiceRoomsFlowTest)
#include "tst_voiceroomsflow.moc"
