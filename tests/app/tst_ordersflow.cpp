// The orders view of the main window against the stand-in services,
// offscreen: filtering and searching the demo orders, an order that moves
// and a team member who comes online while the detail is open, a problem
// report, the completion review, and voice in the browser.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "ui/orders/OrderDetailView.h"
#include "ui/orders/OrderListModel.h"
#include "ui/orders/OrderStore.h"
#include "ui/orders/OrdersView.h"
#include "ui/orders/VoiceInBrowser.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/widgets/Avatar.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Works the orders view by clicking and typing into controls found by object name or text, then
// compares the view, the order store and the services' own records. init() brings each test to the
// same point: signed in, orders loaded, live channel connected and the orders view on screen. From
// there a test may select an order through the store and change it through the /dev calls, to see
// the open detail follow the live event. Effects that depend on a request or an event are awaited,
// and local ones such as filtering are checked at once.
QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

class OrdersFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    // The order of steps counts: a change made on the services before the live channel is
    // connected could be missed by the client, and view() finds nothing until the shell has
    // switched to the orders.
    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        m_app.signIn();
        QTRY_VERIFY(!m_app.ui().orders().orders().isEmpty());
        // Order events travel over the live channel: it is open first.
        QTRY_COMPARE(m_app.shell().liveStatus(), QStringLiteral("connected"));
        m_app.shell().switchView(ShellView::Orders);
        QTRY_VERIFY(view());
    }

    void cleanup() { m_app.stop(); }

    void filterAndSearch() {
        auto *completed = view()->findChild<TabButton *>(QStringLiteral("ordersFilterTab_completed"));
        QVERIFY(completed);
        completed->click();
        QStringList statuses;
        for (int row = 0; row < view()->model().rowCount(); ++row)
            statuses.append(view()->model().orderAt(row).statusCode());
        // The completed tab gathers three final statuses, not just COMPLETED. The comparison also
        // fixes their order and that nothing else is listed.
        QCOMPARE(statuses, (QStringList{"COMPLETED", "CANCELLED", "REFUNDED"}));

        // Back to all orders, since the order searched for next is still in review and the
        // completed tab would hide it.
        view()->findChild<TabButton *>(QStringLiteral("ordersFilterTab_all"))->click();
        auto *search = view()->findChild<QLineEdit *>(QStringLiteral("ordersSearch"));
        search->setFocus();
        // Leading spaces, other letter case and an unfinished word are all on purpose: the search
        // still has to find the one order shown as "Quality review".
        QTest::keyClicks(search, QStringLiteral("  QUALITY rev"));
        QCOMPARE(view()->model().rowCount(), 1);
        QCOMPARE(view()->model().orderAt(0).id, QStringLiteral("30412"));
        QCOMPARE(view()->model().index(0).data(OrderListModel::StatusTextRole).toString(),
                 QStringLiteral("Quality review"));

        // The filter and search outlive a visit to another view.
        m_app.shell().switchView(ShellView::Home);
        m_app.shell().switchView(ShellView::Orders);
        // view() is called again instead of keeping a pointer from before, so the test also holds
        // if the view was built anew.
        QTRY_VERIFY(view());
        QCOMPARE(view()->model().rowCount(), 1);
    }

    void failedLoadsKeepTheListAndShowOffline_data() {
        QTest::addColumn<QJsonObject>("fault");
        QTest::newRow("server error") << QJsonObject{{"status", 500}};
        // A status of 200 alone is no success: a body that cannot be read has to be treated like a
        // server error and must not empty the list.
        QTest::newRow("a page that is not JSON") << QJsonObject{{"status", 200}, {"notJson", true}};
    }

    void failedLoadsKeepTheListAndShowOffline() {
        QFETCH(QJsonObject, fault);
        const qsizetype shown = view()->model().rowCount();
        QVERIFY(shown > 0);
        QVERIFY(m_app.shell().ordersReachable());
        // The data rows say only how the request fails; which request it is gets added here, to
        // the local copy made by QFETCH.
        fault.insert(QStringLiteral("method"), QStringLiteral("GET"));
        fault.insert(QStringLiteral("path"), QStringLiteral("/api/v1/client/orders"));
        QCOMPARE(m_app.services().send("POST", QStringLiteral("/dev/faults"), json(fault)).status, 200);

        auto *refresh = view()->findChild<QPushButton *>(QStringLiteral("ordersRefresh"));
        refresh->click();
        QTRY_VERIFY(!m_app.shell().ordersReachable());
        // The button is disabled while a load runs, and a click on a disabled button does nothing,
        // so the second refresh has to wait for this.
        QTRY_VERIFY(refresh->isEnabled());
        QCOMPARE(view()->model().rowCount(), shown);

        // The fault was for one request: the next refresh is back online.
        refresh->click();
        QTRY_VERIFY(m_app.shell().ordersReachable());
        QCOMPARE(view()->model().rowCount(), shown);
    }

    void detailFollowsTheOrder() {
        select(QStringLiteral("so_20418"));
        OrderDetailView &detail = view()->detail();
        QVERIFY(detail.isVisible());
        QCOMPARE(text(detail, "orderStatus"), QStringLiteral("In progress"));

        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/orders/status"),
                           json({{"id", "so_20418"}, {"status", "TARGET_REACHED"}}))
                     .status,
                 200);
        // No refresh is clicked: the open detail has to pick the new status up from the live
        // event.
        QTRY_COMPARE(text(detail, "orderStatus"), QStringLiteral("Target reached"));

        // A copy, because the order in the store changes with the next event while the old
        // presence is still needed below.
        const ClientOrder before = *m_app.ui().orders().selectedOrder();
        QVERIFY(!before.team.isEmpty());
        // The presence is flipped from whatever it is now, so the test does not depend on the demo
        // data: a member who is online is sent "offline", and the avatar must then show false.
        const bool wasOnline = before.team.first().presence == QLatin1String("online");
        QCOMPARE(
            m_app.services()
                .send(
                    "POST", QStringLiteral("/dev/orders/presence"),
                    json({{"id", "so_20418"}, {"member", 0}, {"presence", wasOnline ? "offline" : "online"}}))
                .status,
            200);
        QTRY_COMPARE(detail.findChild<Avatar *>()->online(), !wasOnline);

        detail.findChild<QPushButton *>(QStringLiteral("orderBack"))->click();
        // Going back clears the selection at once, with no request to wait for, and the list takes
        // the place of the detail.
        QVERIFY(!m_app.ui().orders().selectedOrderId());
        QVERIFY(view()->list().isVisible());
    }

    void problemReportReachesSupport() {
        select(QStringLiteral("so_20418"));
        OrderDetailView &detail = view()->detail();
        detail.findChild<QPushButton *>(QStringLiteral("orderReportIssue"))->click();
        auto *details = detail.findChild<QPlainTextEdit *>(QStringLiteral("issueDetails"));
        // Typing into a hidden field would prove nothing, so this first makes sure that the click
        // opened the form.
        QVERIFY(details->isVisible());
        QTest::keyClicks(details, QStringLiteral("The booster went offline"));
        detail.findChild<QPushButton *>(QStringLiteral("issueSend"))->click();
        // Sent: the support conversation of the order opens.
        QTRY_COMPARE(m_app.shell().currentView(), ShellView::Messages);
        QCOMPARE(m_app.ui().chatChannel(), QStringLiteral("support"));
        // The order stays selected across the change of view, so the support conversation belongs
        // to the order reported.
        QCOMPARE(*m_app.ui().orders().selectedOrderId(), QStringLiteral("so_20418"));
    }

    void completionReviewDisputeThenConfirm() {
        select(QStringLiteral("30406"));
        OrderDetailView &detail = view()->detail();
        auto *review = detail.findChild<QWidget *>(QStringLiteral("completionReview"));
        QVERIFY(review);
        QTRY_VERIFY(review->isVisible());

        auto *reportIssue = findButton(*review, QStringLiteral("Report an issue"));
        QVERIFY(reportIssue);
        reportIssue->click();
        auto *reason = review->findChild<QPlainTextEdit *>();
        QVERIFY(reason);
        QTest::keyClicks(reason, QStringLiteral("One match is missing"));
        findButton(*review, QStringLiteral("Send to support"))->click();
        // The customer's reason comes back in the review itself, which shows that the dispute was
        // accepted before the confirmation is tried.
        QTRY_VERIFY(labelShown(*review, QStringLiteral("Issue sent to support: One match is missing")));

        // A dispute does not close the review: completion can still be confirmed afterwards.
        findButton(*review, QStringLiteral("Confirm completion"))->click();
        QTRY_COMPARE(m_app.ui().orders().selectedOrder()->statusCode(), QStringLiteral("COMPLETED"));
        QTRY_VERIFY(!review->isVisible());

        const QJsonArray decisions =
            QJsonDocument::fromJson(
                m_app.services().send("GET", QStringLiteral("/dev/orders/decisions")).body)
                .object()
                .value(QStringLiteral("decisions"))
                .toArray();
        QStringList sent;
        for (const QJsonValue &decision : decisions)
            sent.append(decision.toObject().value(QStringLiteral("decision")).toString());
        // Read from the services' record, so a decision sent twice or in the wrong order fails
        // here even if the window looks right.
        QCOMPARE(sent, (QStringList{"dispute", "confirm"}));
    }

    void voiceInTheBrowser() {
        QList<QUrl> opened;
        // Takes the place of opening a real browser: it keeps the address for the checks below and
        // returns true to report the page as opened.
        m_app.ui().voiceInBrowser().setPageOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        const ClientOrder *withVoice = nullptr;
        const ClientOrder *withoutVoice = nullptr;
        for (const ClientOrder &order : m_app.ui().orders().orders()) {
            if (order.voiceAvailable && !withVoice)
                withVoice = &order;
            if (!order.voiceAvailable && !withoutVoice)
                withoutVoice = &order;
        }
        QVERIFY(withVoice && withoutVoice);
        // The ids are copied because both pointers lead into the store's list, which may change
        // once an order is selected.
        const QString voiceId = withVoice->id;
        const QString silentId = withoutVoice->id;

        select(voiceId);
        auto *button = view()->detail().findChild<QPushButton *>(QStringLiteral("orderVoiceInBrowser"));
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_COMPARE(opened.size(), 1);
        QVERIFY(opened.first().path().startsWith(QStringLiteral("/voice-lobby/")));
        // An opened page must not come with an error message as well.
        QVERIFY(m_app.alerts().isEmpty());

        select(silentId);
        // The same button is checked after the change of order, so its state has to follow the
        // selection.
        QVERIFY(!button->isEnabled());
    }

private:
    OrdersView *view() { return m_app.layout().findChild<OrdersView *>(); }

    // Selects through the store instead of a click in the list. The check stops an unknown id
    // here, but ends only this helper, not the calling test.
    void select(const QString &id) {
        m_app.ui().orders().selectOrder(id);
        QVERIFY(m_app.ui().orders().selectedOrder());
    }

    // A missing label gives an empty string, so the caller's comparison fails with a readable
    // message instead of a crash.
    static QString text(const QWidget &root, const char *name) {
        auto *label = root.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }

    // Hidden buttons are passed over, since the same text may also stand on a part of the review
    // that is not open. Null means no visible button has this text.
    static QPushButton *findButton(const QWidget &root, const QString &text) {
        for (QPushButton *button : root.findChildren<QPushButton *>()) {
            if (button->text() == text && button->isVisible())
                return button;
        }
        return nullptr;
    }

    // The label's whole text has to match, not just a part of it, and a hidden label does not
    // count.
    static bool labelShown(const QWidget &root, const QString &text) {
        for (QLabel *label : root.findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    test::MainUiFixture m_app;
};

QTEST_MAIN(OrdersFlowTest)
#include "tst_ordersflow.moc"
