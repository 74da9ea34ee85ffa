// The home view as the shell feeds it: the current order with its facts and
// quick actions, the voice button's rule, the way into the price list, and
// the empty state without an order.

#include "support/LoopbackApiRig.h"
#include "ui/catalog/HomeView.h"
#include "ui/widgets/EmptyState.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::test;

namespace {

// The currency stays unset here, which the first test relies on for its dollar fallback. Two
// default team members against three required workers give "2 / 3". The two ids differ on purpose:
// the view shows wooOrderId, while its signals carry id.
ui::ClientOrder runningOrder() {
    ui::ClientOrder order;
    order.id = QStringLiteral("so_20418");
    order.wooOrderId = QStringLiteral("10418");
    order.packageName = QStringLiteral("Squad Raid Carry");
    order.status = QStringLiteral("IN_PROGRESS");
    order.total = 29.99;
    order.requiredWorkers = 3;
    order.team = {ui::TeamMember{}, ui::TeamMember{}};
    return order;
}

// The base is built first, so its language object already exists when the constructor hands it to
// the view. Being a member of the derived struct, the view is also destroyed before the base.
struct HomeRig : LoopbackApiRig {
    HomeRig() {
        view = std::make_unique<ui::HomeView>(*language);
        view->resize(1100, 800);
        view->show();
    }
    // findChild gives null when no child has both this name and this type. The helpers below
    // dereference the result at once, so a renamed widget crashes the test rather than failing a
    // comparison.
    template <typename T = QWidget> T *child(const char *name) const {
        return view->findChild<T *>(QString::fromLatin1(name));
    }
    QString text(const char *name) const { return child<QLabel>(name)->text(); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    std::unique_ptr<ui::HomeView> view;
};

} // namespace

class TestHomeView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void currentOrderShowsItsFacts();
    void quickActionsAskForTheirViews();
    void orderVoiceNeedsReadyAndIdle_data();
    void orderVoiceNeedsReadyAndIdle();
    void noOrderShowsTheEmptyState();
    void textsFollowTheLanguage();
};

void TestHomeView::currentOrderShowsItsFacts() {
    HomeRig rig;
    ui::HomeInputs inputs;
    inputs.currentOrder = runningOrder();
    inputs.statusLabel = QStringLiteral("In progress");
    inputs.unread = 3;
    rig.view->setInputs(inputs);
    // The number is wooOrderId with "#" in front, not the id so_20418.
    QCOMPARE(rig.text("homeOrderNumber"), QStringLiteral("#10418"));
    QCOMPARE(rig.text("homeOrderStatus"), QStringLiteral("In progress"));
    QCOMPARE(rig.text("homeOrderPackage"), QStringLiteral("Squad Raid Carry"));
    // No currency on the order: shown in US dollars.
    QCOMPARE(rig.text("homeOrderTotal"), QStringLiteral("USD\u00A029.99"));
    QCOMPARE(rig.text("homeFactOrders"), QStringLiteral("In progress"));
    // Team size over requiredWorkers: two entries in the team, three wanted.
    QCOMPARE(rig.text("homeFactPeople"), QStringLiteral("2 / 3"));
    QCOMPARE(rig.text("homeFactVoice"), QStringLiteral("Not connected"));
    QCOMPARE(rig.button("homeMessages")->text(), QStringLiteral("Messages · 3"));
    QCOMPARE(rig.button("homeMessages")->accessibleName(), QStringLiteral("Messages · 3"));
    // isVisibleTo asks whether the widget would show if the view did, so the answer does not
    // depend on the window really being on screen.
    QVERIFY(!rig.child("homeNoOrder")->isVisibleTo(rig.view.get()));

    // The same view gets a second set of inputs, so every text below must be replaced and not only
    // filled once. A count of zero drops the separator along with the number.
    inputs.unread = 0;
    inputs.voiceConnected = true;
    inputs.currentOrder->currency = QStringLiteral("JPY");
    // The total is in whole currency units. Yen has no decimals, so 1999 reads "1,999" where 29.99
    // dollars kept both of its decimals.
    inputs.currentOrder->total = 1999;
    rig.view->setInputs(inputs);
    QCOMPARE(rig.button("homeMessages")->text(), QStringLiteral("Messages"));
    QCOMPARE(rig.text("homeFactVoice"), QStringLiteral("Connected"));
    QCOMPARE(rig.text("homeOrderTotal"), QStringLiteral("JPY\u00A01,999"));
}

void TestHomeView::quickActionsAskForTheirViews() {
    HomeRig rig;
    ui::HomeInputs inputs;
    inputs.currentOrder = runningOrder();
    rig.view->setInputs(inputs);
    // A spy records only what is emitted after it is connected, so all five are set up before the
    // first click.
    QSignalSpy prices(rig.view.get(), &ui::HomeView::priceListRequested);
    QSignalSpy support(rig.view.get(), &ui::HomeView::supportRequested);
    QSignalSpy orders(rig.view.get(), &ui::HomeView::ordersRequested);
    QSignalSpy order(rig.view.get(), &ui::HomeView::orderRequested);
    QSignalSpy chat(rig.view.get(), &ui::HomeView::conversationRequested);
    QTest::mouseClick(rig.button("homeViewPrices"), Qt::LeftButton);
    QTest::mouseClick(rig.button("homeExploreChallenges"), Qt::LeftButton);
    // Two buttons share this signal and differ only in the category they pass. The click order
    // above therefore decides which entry holds "all" and which holds "fun".
    QCOMPARE(prices.size(), 2);
    QCOMPARE(prices.at(0).at(0).toString(), QStringLiteral("all"));
    QCOMPARE(prices.at(1).at(0).toString(), QStringLiteral("fun"));
    QTest::mouseClick(rig.button("homeAskSupport"), Qt::LeftButton);
    QCOMPARE(support.size(), 1);
    QTest::mouseClick(rig.button("homeMyOrders"), Qt::LeftButton);
    QCOMPARE(orders.size(), 1);
    QTest::mouseClick(rig.button("homeViewOrder"), Qt::LeftButton);
    QCOMPARE(order.size(), 1);
    QCOMPARE(order.at(0).at(0).toString(), QStringLiteral("so_20418"));
    QTest::mouseClick(rig.button("homeMessages"), Qt::LeftButton);
    QCOMPARE(chat.size(), 1);
    QCOMPARE(chat.at(0).at(0).toString(), QStringLiteral("so_20418"));
}

void TestHomeView::orderVoiceNeedsReadyAndIdle_data() {
    QTest::addColumn<bool>("joinable");
    QTest::newRow("joinable") << true;
    // The view receives a single flag, so the three reasons in this row's name look the same to
    // it. Telling them apart is up to whoever fills voiceJoinable.
    QTest::newRow("no room, not ready or another operation running") << false;
}

void TestHomeView::orderVoiceNeedsReadyAndIdle() {
    QFETCH(bool, joinable);
    HomeRig rig;
    ui::HomeInputs inputs;
    inputs.currentOrder = runningOrder();
    inputs.voiceJoinable = joinable;
    rig.view->setInputs(inputs);
    QSignalSpy join(rig.view.get(), &ui::HomeView::voiceJoinRequested);
    QPushButton *voice = rig.button("homeOrderVoice");
    QCOMPARE(voice->isEnabled(), joinable);
    // Qt drops mouse events on a disabled button, so the same click serves both rows: one request
    // when joinable, none otherwise. The signal comes during the click, so no wait is needed
    // before counting.
    QTest::mouseClick(voice, Qt::LeftButton);
    QCOMPARE(join.size(), joinable ? 1 : 0);
}

void TestHomeView::noOrderShowsTheEmptyState() {
    HomeRig rig;
    // Default inputs leave currentOrder without a value, which is what selects the empty state.
    rig.view->setInputs({});
    auto *empty = rig.child<ui::EmptyState>("homeNoOrder");
    QVERIFY(empty->isVisibleTo(rig.view.get()));
    QCOMPARE(empty->title(), QStringLiteral("No active order"));
    // The order's own button must be gone as well, so that the two states never show together.
    QVERIFY(!rig.child("homeViewOrder")->isVisibleTo(rig.view.get()));
    QSignalSpy prices(rig.view.get(), &ui::HomeView::priceListRequested);
    // This is another button than homeViewPrices, yet it asks for the same category through the
    // same signal.
    QTest::mouseClick(rig.button("homeNoOrderPrices"), Qt::LeftButton);
    QCOMPARE(prices.size(), 1);
    QCOMPARE(prices.at(0).at(0).toString(), QStringLiteral("all"));
}

void TestHomeView::textsFollowTheLanguage() {
    HomeRig rig;
    ui::HomeInputs inputs;
    inputs.currentOrder = runningOrder();
    inputs.unread = 2;
    rig.view->setInputs(inputs);
    // The language changes after setInputs, and no second call follows. The view has to rebuild
    // its texts from what it already has, including composed ones such as the unread count.
    rig.language->change(QStringLiteral("ru"));
    QCOMPARE(rig.button("homeViewPrices")->text(), QStringLiteral("Открыть прайс-лист"));
    QCOMPARE(rig.button("homeMessages")->text(), QStringLiteral("Сообщения · 2"));
    QCOMPARE(rig.text("homeFactVoice"), QStringLiteral("Не подключено"));
    // The brand's own lines stay as they are.
    QCOMPARE(rig.text("homeChallengeEyebrow"), QStringLiteral("Quolm / FUN CHALLENGES"));
}

// Widgets need a QApplication, which this macro creates before it runs the test object.
QTEST_MAIN(TestHomeView)
#include "tst_homeview.moc"
