/*
 * Drives the orders tab of the support window the way a user would and checks what it shows and
 * asks for. The rig loads orders into a store, the tab's model turns them into card texts and
 * roles, and the list view paints them and turns clicks and keys into contactRequested with the
 * order's id. Unread counts come from a hash that the tab reads through a callback, so a test
 * changes the hash and then calls refreshUnread. Rig, tab and model tester are built anew for each
 * test and must be torn down in reverse order.
 */
#include "harness/AwaitTask.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrdersTestRig.h"
#include "ui/support/SupportOrderListModel.h"
#include "ui/support/SupportOrderListView.h"
#include "ui/support/SupportOrdersTab.h"
#include "ui/widgets/EmptyState.h"
#include "ui/widgets/Theme.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace quolm;
using namespace quolm::ui;
using Model = SupportOrderListModel;

namespace {

// Handed to the tab in init and expected back in the text and the accessible description of the
// empty note.
const QString host = QStringLiteral("www.quolm.test");

// Everything about an order follows from its id: order(2) has the number 10402, "Package 2" and
// the date 2026-12-02. The id must be a single digit from 1 to 9, as the date pattern already
// supplies the leading zero.
QJsonObject order(int id, bool supportAvailable = true,
                  const QString &status = QStringLiteral("IN_PROGRESS")) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("wooOrderId"), 10400 + id},
            {QStringLiteral("packageName"), QStringLiteral("Package %1").arg(id)},
            {QStringLiteral("status"), status},
            // Midday, so the date is the same in every time zone a test
            // machine is likely to run in.
            {QStringLiteral("createdAt"), QStringLiteral("2026-12-0%1T12:00:00Z").arg(id)},
            {QStringLiteral("supportAvailable"), supportAvailable}};
}

} // namespace

// The slots share the members below. A test usually sets unread counts, loads orders, then looks
// at the model, the view or the emitted signals.
class TestSupportOrdersTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any widget exists, so that every tab is created and measured with the same
    // theme.
    void initTestCase() { Theme::install(*qApp); }
    void init();
    void cleanup();

    void cardTexts_data();
    void cardTexts();
    void badge_data();
    void badge();
    void badgeFollowsTheCounter();
    void mouse_data();
    void mouse();
    void keyboard_data();
    void keyboard();
    void loadingAndEmpty();
    void loadingWithOrdersShowsThem();
    void failedFirstLoadShowsTheEmptyNote();
    void accessibleNames();
    void followsTheStore();
    void followsTheLanguage();

private:
    QModelIndex indexOf(const QString &orderId) const;
    QStringList asked(const QSignalSpy &spy) const;
    // Asks whether the widget would be visible if the tab were, so the answer depends on what the
    // tab hides and not on the state of the window on the test machine.
    bool shown(const QWidget *widget) const { return widget->isVisibleTo(m_tab.get()); }

    std::unique_ptr<test::OrdersTestRig> m_rig;
    // Unread count by order id, read by the callback given to the tab. Declared before the tab so
    // that it outlives it.
    QHash<QString, int> m_unread;
    std::unique_ptr<SupportOrdersTab> m_tab;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// Builds a tab on a store that has not loaded anything yet. loadingAndEmpty relies on this state,
// so no orders may be loaded here.
void TestSupportOrdersTab::init() {
    m_rig = std::make_unique<test::OrdersTestRig>();
    QVERIFY(m_rig->listening);
    // The test object lives through the whole run, so counts left by the previous test or data row
    // have to go.
    m_unread.clear();
    // The callback looks into the hash each time it is called, so later inserts are seen. An order
    // without an entry counts as 0, the default of QHash::value.
    m_tab = std::make_unique<SupportOrdersTab>(
        *m_rig->store, *m_rig->language, [this](const QString &orderId) { return m_unread.value(orderId); },
        host);
    // Every insertion, removal and change is checked for what views rely on.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_tab->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The tests ask the view for card and button rectangles and click inside them, so it needs a
    // real size and a finished layout.
    m_tab->resize(720, 800);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab.get()));
}

// Users go before what they use: the tester watches the tab's model, and the tab was built on the
// rig's store and language.
void TestSupportOrdersTab::cleanup() {
    m_tester.reset();
    m_tab.reset();
    m_rig.reset();
}

// Finds a card by order id, whatever its row; an unknown id gives an invalid index. Tests look the
// index up again after each load, because a plain index keeps its old row when cards move.
QModelIndex TestSupportOrdersTab::indexOf(const QString &orderId) const {
    const Model &model = *m_tab->model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.orderAt(row).id == orderId)
            return model.index(row);
    }
    return {};
}

// The order ids of all contactRequested signals the spy has recorded, in order. An empty list
// means that nothing was asked for.
QStringList TestSupportOrdersTab::asked(const QSignalSpy &spy) const {
    QStringList ids;
    for (const QVariantList &arguments : spy)
        ids.append(arguments.at(0).toString());
    return ids;
}

// The expected texts are English, the language the tab starts with. The status line joins status
// and date with " · ".
void TestSupportOrdersTab::cardTexts_data() {
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("statusLine");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("support available") << order(1) << "ORDER #10401"
                                       << "Package 1"
                                       << "In progress · Dec 1, 2026"
                                       << "Contact Support" << true;
    // The support flag alone decides the button; the order is also completed here so that a second
    // status text is covered.
    QTest::newRow("support unavailable") << order(2, false, QStringLiteral("COMPLETED")) << "ORDER #10402"
                                         << "Package 2"
                                         << "Completed · Dec 2, 2026"
                                         << "Unavailable" << false;
    // Without a date the line must end after the status, not with a dangling " · ".
    QJsonObject noDate = order(3);
    noDate.remove(QStringLiteral("createdAt"));
    QTest::newRow("no creation date leaves no separator") << noDate << "ORDER #10403"
                                                          << "Package 3"
                                                          << "In progress"
                                                          << "Contact Support" << true;
    // The status has no translation, so the statusLabel sent with the order is shown in its place,
    // here "Brand new".
    QJsonObject labelled = order(4, true, QStringLiteral("BRAND_NEW_STATE"));
    labelled.insert(QStringLiteral("statusLabel"), QStringLiteral("Brand new"));
    QTest::newRow("a status the dictionary lacks shows its label") << labelled << "ORDER #10404"
                                                                   << "Package 4"
                                                                   << "Brand new · Dec 4, 2026"
                                                                   << "Contact Support" << true;
}

void TestSupportOrdersTab::cardTexts() {
    QFETCH(QJsonObject, order);
    QFETCH(QString, number);
    QFETCH(QString, package);
    QFETCH(QString, statusLine);
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    // When load returns, the store has the new list and the model its rows, so the checks can
    // follow at once.
    m_rig->load({order});
    QCOMPARE(m_tab->model()->rowCount(), 1);
    const QModelIndex index = m_tab->model()->index(0);
    QCOMPARE(index.data(Model::OrderNumberRole).toString(), number);
    QCOMPARE(index.data(Model::PackageRole).toString(), package);
    QCOMPARE(index.data(Model::StatusLineRole).toString(), statusLine);
    QCOMPARE(index.data(Model::ButtonTextRole).toString(), button);
    QCOMPARE(index.data(Model::ButtonEnabledRole).toBool(), enabled);
    // canContact and the role must agree, or a button could look enabled and do nothing.
    QCOMPARE(m_tab->model()->canContact(0), enabled);
}

// 99 and 100 stand on either side of the limit: up to 99 the number is shown, above it "99+". An
// empty text means no badge.
void TestSupportOrdersTab::badge_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("badge");
    QTest::newRow("none") << 0 << "";
    QTest::newRow("one") << 1 << "1";
    QTest::newRow("99 in full") << 99 << "99";
    QTest::newRow("above 99") << 100 << "99+";
    QTest::newRow("far above 99") << 12345 << "99+";
    QTest::newRow("a negative count is none") << -3 << "";
}

void TestSupportOrdersTab::badge() {
    QFETCH(int, count);
    QFETCH(QString, badge);
    // Set before the load, so the count is already there when the card is first created and no
    // refreshUnread is needed.
    m_unread.insert(QStringLiteral("2"), count);
    m_rig->load({order(1), order(2)});
    QCOMPARE(indexOf("2").data(Model::BadgeRole).toString(), badge);
    // Unlike the badge, this role keeps the full number: 12345 stays 12345, and only a negative
    // count such as -3 becomes 0.
    QCOMPARE(indexOf("2").data(Model::UnreadRole).toInt(), qMax(0, count));
    // Another order's count is its own.
    QCOMPARE(indexOf("1").data(Model::BadgeRole).toString(), QString());
    // The badge sits on the button, which grows to hold it.
    const QRect plain = m_tab->list()->buttonRect(indexOf("1"));
    const QRect withBadge = m_tab->list()->buttonRect(indexOf("2"));
    // Checks both directions in one comparison: wider with a badge, not wider without. Order 1 has
    // no count, and both buttons carry the same text, so the badge is the only difference in
    // width.
    QCOMPARE(withBadge.width() > plain.width(), !badge.isEmpty());
}

// Changing the hash signals nothing, so refreshUnread is what makes the tab ask the counter again.
void TestSupportOrdersTab::badgeFollowsTheCounter() {
    m_rig->load({order(1), order(2)});
    QCOMPARE(indexOf("1").data(Model::BadgeRole).toString(), QString());
    QSignalSpy changed(m_tab->model(), &QAbstractItemModel::dataChanged);
    m_unread.insert(QStringLiteral("1"), 150);
    m_tab->refreshUnread();
    // A view repaints on dataChanged; a model that merely returned the new value would leave the
    // old badge on the screen.
    QVERIFY(!changed.isEmpty());
    QCOMPARE(indexOf("1").data(Model::BadgeRole).toString(), QStringLiteral("99+"));
    m_unread.insert(QStringLiteral("1"), 0);
    m_tab->refreshUnread();
    QCOMPARE(indexOf("1").data(Model::BadgeRole).toString(), QString());
}

void TestSupportOrdersTab::mouse_data() {
    QTest::addColumn<bool>("supportAvailable");
    // "button", or "card" for the package line beside it.
    QTest::addColumn<QString>("target");
    // The ids expected from one click, in the order they are emitted.
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("the button") << true << "button" << QStringList{"2"};
    QTest::newRow("beside the button") << true << "card" << QStringList{};
    QTest::newRow("a disabled button") << false << "button" << QStringList{};
}

void TestSupportOrdersTab::mouse() {
    QFETCH(bool, supportAvailable);
    QFETCH(QString, target);
    QFETCH(QStringList, opened);
    // Order 1 can always be contacted, so a click that reached the wrong card would show up as
    // "1".
    m_rig->load({order(1), order(2, supportAvailable)});
    QSignalSpy open(m_tab.get(), &SupportOrdersTab::contactRequested);
    SupportOrderListView *list = m_tab->list();
    const QModelIndex index = indexOf("2");
    const QRect button = list->buttonRect(index);
    // The button rectangle has to be in viewport coordinates within its own card; the click points
    // below are derived from both rectangles.
    QVERIFY(list->visualRect(index).contains(button));
    // The miss lies at the height of the button but 30 pixels from the card's left edge, so it is
    // on the same card and only the horizontal position differs.
    const QPoint point = target == QLatin1String("button")
                             ? button.center()
                             : QPoint(list->visualRect(index).left() + 30, button.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(asked(open), opened);
    // A real double click comes as two clicks and the double-click event
    // between them: that event itself asks for nothing more.
    if (target == QLatin1String("button")) {
        // Drops the request of the single click, so that only what the double-click event adds is
        // compared.
        open.clear();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, point);
        QCOMPARE(asked(open), QStringList{});
    }
}

// The flag applies to the first card; the second can always be contacted. Keys are pressed in
// sequence, starting on the first card.
void TestSupportOrdersTab::keyboard_data() {
    QTest::addColumn<bool>("supportAvailable");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QStringList>("opened");
    using Keys = QList<int>;
    QTest::newRow("Enter") << true << Keys{Qt::Key_Enter} << QStringList{"1"};
    QTest::newRow("Return") << true << Keys{Qt::Key_Return} << QStringList{"1"};
    QTest::newRow("Space") << true << Keys{Qt::Key_Space} << QStringList{"1"};
    QTest::newRow("Down then Enter opens the next card")
        << true << Keys{Qt::Key_Down, Qt::Key_Enter} << QStringList{"2"};
    // Three presses and no request: each opening key is tried on the disabled card.
    QTest::newRow("a disabled button opens by no key")
        << false << Keys{Qt::Key_Enter, Qt::Key_Return, Qt::Key_Space} << QStringList{};
    // Space on the disabled first card must neither open it nor stop Down from moving on, so the
    // second Space opens order 2.
    QTest::newRow("the next card opens while this one cannot")
        << false << Keys{Qt::Key_Space, Qt::Key_Down, Qt::Key_Space} << QStringList{"2"};
    QTest::newRow("another key opens nothing") << true << Keys{Qt::Key_A, Qt::Key_Tab} << QStringList{};
}

void TestSupportOrdersTab::keyboard() {
    QFETCH(bool, supportAvailable);
    QFETCH(QList<int>, keys);
    QFETCH(QStringList, opened);
    m_rig->load({order(1, supportAvailable), order(2)});
    QSignalSpy open(m_tab.get(), &SupportOrdersTab::contactRequested);
    SupportOrderListView *list = m_tab->list();
    list->setFocus();
    // Keys act on the current card, so it is set explicitly and does not depend on what taking
    // focus selects.
    list->setCurrentIndex(indexOf("1"));
    for (const int key : keys)
        QTest::keyClick(list, Qt::Key(key));
    QCOMPARE(asked(open), opened);
}

// Walks through the three faces of the tab: loading label, empty note and list. Exactly one of
// them may be shown at a time, which is why each step checks all three.
void TestSupportOrdersTab::loadingAndEmpty() {
    // The widgets are found by object name, so these names are part of what the tab has to keep.
    auto *loading = m_tab->findChild<QLabel *>(QStringLiteral("supportOrdersLoading"));
    auto *empty = m_tab->findChild<EmptyState *>(QStringLiteral("supportOrdersEmpty"));
    QVERIFY(loading && empty);
    // Before the first list arrives.
    QVERIFY(m_rig->store->loading());
    QVERIFY(shown(loading));
    QCOMPARE(loading->text(), QStringLiteral("Refreshing..."));
    QVERIFY(!shown(empty));
    QVERIFY(!shown(m_tab->list()));

    // An empty answer is still an answer: it ends the loading state and brings up the note.
    m_rig->load({});
    QVERIFY(!shown(loading));
    QVERIFY(shown(empty));
    QVERIFY(!shown(m_tab->list()));
    QCOMPARE(empty->title(), QStringLiteral("No orders yet"));
    QCOMPARE(empty->descriptionLabel()->text(),
             QStringLiteral("Support conversations are linked to an order. Please place an order on "
                            "www.quolm.test first."));

    // Orders that arrive after the note was shown replace it with the list.
    m_rig->load({order(1)});
    QVERIFY(!shown(loading));
    QVERIFY(!shown(empty));
    QVERIFY(shown(m_tab->list()));
}

void TestSupportOrdersTab::loadingWithOrdersShowsThem() {
    m_rig->load({order(1)});
    auto *loading = m_tab->findChild<QLabel *>(QStringLiteral("supportOrdersLoading"));
    auto *empty = m_tab->findChild<EmptyState *>(QStringLiteral("supportOrdersEmpty"));
    // A refresh while orders are known keeps showing them.
    QCoro::Task<> reload = m_rig->store->loadAll();
    // A QCoro task starts running when it is called and pauses at its first wait, here for the
    // server. The store is therefore already loading, although no event has been processed and the
    // tab can be checked mid-refresh.
    QVERIFY(m_rig->store->loading());
    QVERIFY(!shown(loading));
    QVERIFY(!shown(empty));
    QVERIFY(shown(m_tab->list()));
    // Waits for the paused task to finish, so that it does not outlive the store it works on.
    test::awaitTask(std::move(reload));
    QVERIFY(!m_rig->store->loading());
    QVERIFY(shown(m_tab->list()));
}

void TestSupportOrdersTab::failedFirstLoadShowsTheEmptyNote() {
    // Answers the order list with a 500, on the same path the rig uses for its normal lists.
    m_rig->server->route(test::OrdersTestRig::listPath, [](const test::RoutedApiServer::Request &) {
        return test::RoutedApiServer::Answer{500, {}, QByteArrayLiteral("{}")};
    });
    // Awaited without a catch: the store has to keep the failure to itself and leave the loading
    // state, or the tab would show "Refreshing..." for good.
    test::awaitTask(m_rig->store->loadAll());
    QVERIFY(!m_rig->store->loading());
    QVERIFY(!shown(m_tab->findChild<QLabel *>(QStringLiteral("supportOrdersLoading"))));
    QVERIFY(shown(m_tab->findChild<EmptyState *>(QStringLiteral("supportOrdersEmpty"))));
    QVERIFY(!shown(m_tab->list()));
}

void TestSupportOrdersTab::accessibleNames() {
    // Only order 1 has unread messages, so the two names below show the unread part both present
    // and left out.
    m_unread.insert(QStringLiteral("1"), 3);
    m_rig->load({order(1), order(2, false)});
    SupportOrderListView *list = m_tab->list();
    QCOMPARE(list->accessibleName(), QStringLiteral("Orders and after-sales"));
    const QString first =
        QStringLiteral("ORDER #10401, Package 1, In progress · Dec 1, 2026, 3 unread, Contact Support");
    const QString second = QStringLiteral("ORDER #10402, Package 2, In progress · Dec 2, 2026, Unavailable");
    // The name reads in the order of the card: number, package, status line, unread count, button
    // text.
    QCOMPARE(indexOf("1").data(Qt::AccessibleTextRole).toString(), first);
    QCOMPARE(indexOf("2").data(Qt::AccessibleTextRole).toString(), second);
    // What assistive technology is told each card is called.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    QVERIFY(table && table->tableInterface());
    // Qt exposes an item view as a table to assistive technology, with a list's rows in column 0,
    // so this cell is the first card. The check goes through that interface because the role alone
    // does not prove what is announced.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(0, 0);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), first);

    m_rig->load({});
    auto *empty = m_tab->findChild<EmptyState *>(QStringLiteral("supportOrdersEmpty"));
    QCOMPARE(empty->accessibleName(), QStringLiteral("No orders yet"));
    // The description has to carry the advice with the host, since the name holds only the title.
    QVERIFY(empty->accessibleDescription().contains(host));
}

void TestSupportOrdersTab::followsTheStore() {
    m_rig->load({order(1), order(2)});
    m_tab->list()->setCurrentIndex(indexOf("2"));
    // Rows have to be inserted and changed in place. A reset would make the view forget its
    // current card and its scroll position.
    QSignalSpy reset(m_tab->model(), &QAbstractItemModel::modelReset);
    QSignalSpy open(m_tab.get(), &SupportOrdersTab::contactRequested);

    // The order's support closes and a new order arrives first.
    m_rig->load({order(3), order(1), order(2, false, QStringLiteral("COMPLETED"))});
    QCOMPARE(reset.count(), 0);
    QCOMPARE(m_tab->model()->rowCount(), 3);
    QCOMPARE(m_tab->model()->index(0).data(Model::OrderIdRole).toString(), QStringLiteral("3"));
    // The current card follows the order, not the row: order 2 moves from row 1 to row 2 when
    // order 3 arrives on top.
    QCOMPARE(m_tab->list()->currentIndex(), indexOf("2"));
    QCOMPARE(indexOf("2").data(Model::ButtonTextRole).toString(), QStringLiteral("Unavailable"));
    QCOMPARE(indexOf("2").data(Model::StatusLineRole).toString(), QStringLiteral("Completed · Dec 2, 2026"));
    m_tab->list()->setFocus();
    // The current card is the one just closed, so Enter asks for nothing.
    QTest::keyClick(m_tab->list(), Qt::Key_Enter);
    QCOMPARE(asked(open), QStringList{});

    // Support opens again.
    m_rig->load({order(3), order(1), order(2)});
    QTest::keyClick(m_tab->list(), Qt::Key_Enter);
    // The spy has not been cleared, so a single "2" also confirms that the earlier press was not
    // merely delayed.
    QCOMPARE(asked(open), QStringList{"2"});

    // A wholly new set, and the same order listed twice shows once.
    m_rig->load({order(4), order(4)});
    // None of the previous orders remain, so this covers removing all old rows along with an
    // insertion. The model keeps one row per order id, which lookups by id depend on.
    QCOMPARE(m_tab->model()->rowCount(), 1);
    QCOMPARE(m_tab->model()->index(0).data(Model::OrderIdRole).toString(), QStringLiteral("4"));
}

void TestSupportOrdersTab::followsTheLanguage() {
    m_rig->load({order(1)});
    // Created after the load, so the signals it records come from the language change alone.
    QSignalSpy changed(m_tab->model(), &QAbstractItemModel::dataChanged);
    m_rig->language->change(QStringLiteral("zh-CN"));
    // The card is painted again in the new language.
    QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [](const QVariantList &arguments) {
        // The arguments are the first index, the last index and the changed roles. An empty role
        // list means that all roles may have changed, which is right here because every text on
        // the card depends on the language.
        return arguments.at(0).toModelIndex().row() == 0 && arguments.at(2).value<QList<int>>().isEmpty();
    }));
    QCOMPARE(indexOf("1").data(Model::ButtonTextRole).toString(), QStringLiteral("联系客服"));
    // The date is formatted anew as well, so the English month name must be gone.
    QVERIFY(!indexOf("1").data(Model::StatusLineRole).toString().contains(QLatin1String("Dec")));
    QCOMPARE(m_tab->list()->accessibleName(), QStringLiteral("订单与售后"));

    // The note was hidden when the language changed, so this shows that its texts are up to date
    // once it appears.
    m_rig->load({});
    auto *empty = m_tab->findChild<EmptyState *>(QStringLiteral("supportOrdersEmpty"));
    QCOMPARE(empty->title(), QStringLiteral("暂无订单"));
    QCOMPARE(empty->descriptionLabel()->text(),
             QStringLiteral("客服对话与订单关联。请先在 www.quolm.test 下单。"));
    auto *loading = m_tab->findChild<QLabel *>(QStringLiteral("supportOrdersLoading"));
    // The label is still hidden here; its text must have followed the language all the same, ready
    // for the next loading state.
    QCOMPARE(loading->text(), QStringLiteral("刷新中..."));
}

// Unlike the client test this needs the full application object, since it creates widgets, a theme
// and a real window.
QTEST_MAIN(TestSupportOrdersTab)
#include "tst_supportorderstab.moc"
