// Home and the price list of the main window against the stand-in services,
// offscreen and outside the Host: the current order and its quick actions,
// the way into the price list on a category and back to all services, the
// home view without an order, and the catalog in every interface language.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "support/UnnamedControls.h"
#include "ui/catalog/HomeView.h"
#include "ui/catalog/PriceListView.h"
#include "ui/catalog/ProductDetailDialog.h"
#include "ui/catalog/ProductGridView.h"
#include "ui/chat/ConversationStore.h"
#include "ui/i18n/CurrentLanguage.h"
#include "ui/orders/OrderStore.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/TabStrip.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

using namespace quolm;
using namespace quolm::ui;

// Takes a signed-in user from the home view into messages and the price list, and checks which
// view, category, products and texts result. Each test starts its own fixture and signs in through
// signIn(), after preparing any fault the services should answer with. Labels and buttons are
// looked up by object name, and product names are read from the grid's model, on each call, so a
// QTRY macro can poll them until the data has arrived. The language and naming tests open the
// price list directly instead of going through home.
class CatalogFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
    }

    void cleanup() { m_app.stop(); }

    void homeShowsTheCurrentOrderAndOpensItsSupportChat() {
        signIn();
        QCOMPARE(m_app.shell().currentView(), ShellView::Home);
        QTRY_COMPARE(text("homeOrderNumber"), QStringLiteral("#10418"));
        // The status stands in two places on the home view and must read the same in both.
        QCOMPARE(text("homeOrderStatus"), text("homeFactOrders"));
        // text() gives an empty string for a missing label, so two missing labels would also
        // compare as equal above.
        QVERIFY(!text("homeOrderStatus").isEmpty());
        // The order has a room and the stand-in serves desktop voice.
        QTRY_VERIFY(button("homeOrderVoice")->isEnabled());
        // The part after the dot depends on data that arrives later, so the test waits for the
        // prefix and leaves the rest open.
        QTRY_VERIFY(button("homeMessages")->text().startsWith(QStringLiteral("Messages · ")));
        button("homeMessages")->click();
        QCOMPARE(m_app.shell().currentView(), ShellView::Messages);
        QCOMPARE(m_app.ui().chatChannel(), QStringLiteral("support"));
        // Opening the chat from home also selects the order it belongs to, by its id and not by
        // the number shown on screen.
        QTRY_COMPARE(m_app.ui().orders().selectedOrderId(),
                     std::optional<QString>(QStringLiteral("so_20418")));
    }

    void exploreChallengesThenTheNavigationShowsAllServices() {
        signIn();
        QTRY_VERIFY(button("homeExploreChallenges"));
        button("homeExploreChallenges")->click();
        QCOMPARE(m_app.shell().currentView(), ShellView::Prices);
        // The category is set at once by the click, while the products may still have to load and
        // are awaited.
        QCOMPARE(tabs()->current(), QStringLiteral("fun"));
        QTRY_COMPARE(shownNames(),
                     QStringList{QStringLiteral("Loot Connect Challenge — Delta Frontier (PC)")});
        QCOMPARE(tabs()->button(QStringLiteral("fun"))->isChecked(), true);

        // The price list is already open on one category, so this click does not change the view
        // but has to reset the filter.
        m_app.layout().findChild<QToolButton *>(QStringLiteral("nav-prices"))->click();
        QCOMPARE(tabs()->current(), QStringLiteral("all"));
        QTRY_COMPARE(shownNames().size(), 6);
    }

    void withoutAnOrderHomeLeadsToAllServices() {
        // Put in place before signing in, so that the very first request for the orders already
        // gets the 503.
        const QJsonObject fault{{QStringLiteral("method"), QStringLiteral("GET")},
                                {QStringLiteral("path"), QStringLiteral("/api/v1/client/orders")},
                                {QStringLiteral("status"), 503},
                                {QStringLiteral("times"), 0}};
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/faults"), QJsonDocument(fault).toJson())
                     .status,
                 200);
        signIn();
        // The orders load has failed by then, and nothing else counts as a
        // current order.
        QTRY_VERIFY(
            m_app.services().send("GET", QStringLiteral("/dev/faults")).body.contains("\"served\":1"));
        QVERIFY(m_app.ui().orders().orders().isEmpty());
        QTRY_VERIFY(m_app.layout().findChild<QWidget *>(QStringLiteral("homeNoOrder")));
        QWidget *empty = m_app.layout().findChild<QWidget *>(QStringLiteral("homeNoOrder"));
        QTRY_VERIFY(empty->isVisible());
        // Asks the widget itself, because the lookup helpers also find widgets that are hidden.
        QVERIFY(!m_app.layout().findChild<QWidget *>(QStringLiteral("homeViewOrder"))->isVisible());
        button("homeNoOrderPrices")->click();
        QCOMPARE(m_app.shell().currentView(), ShellView::Prices);
        QCOMPARE(tabs()->current(), QStringLiteral("all"));
        QTRY_COMPARE(shownNames().size(), 6);
    }

    // An empty tab text means that the row does not check the tab; only English is compared word
    // for word.
    void catalogInEveryLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("tab");
        QTest::newRow("en") << "en"
                            << "All services";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "";
        QTest::newRow("zh-TW") << "zh-TW"
                               << "";
        QTest::newRow("es") << "es"
                            << "";
        QTest::newRow("ja") << "ja"
                            << "";
        QTest::newRow("ko") << "ko"
                            << "";
        QTest::newRow("ms") << "ms"
                            << "";
        QTest::newRow("ru") << "ru"
                            << "";
    }

    void catalogInEveryLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, tab);
        signIn();
        // The list is opened and filled before the language changes, so the test covers updating a
        // list already on show.
        m_app.shell().showPriceList(QStringLiteral("all"));
        QTRY_COMPARE(shownNames().size(), 6);
        const QStringList english = shownNames();
        m_app.ui().language().change(language);
        // The view names the language its products are in; reading the names any earlier could
        // still return the English ones.
        QTRY_COMPARE(view()->property("catalogLocale").toString(), language);
        const QStringList names = shownNames();
        QCOMPARE(names.size(), 6);
        // Every language but English has its own copy; Russian through the
        // client's own product-text table.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(names.at(i) == english.at(i), language == QLatin1String("en"));
        // Skipped for the rows that leave the text empty.
        if (!tab.isEmpty())
            QCOMPARE(tabs()->button(QStringLiteral("all"))->tabText(), tab);
        QVERIFY(!text("pricesFooter").isEmpty());
    }

    // What assistive technology reads for each control of home, the price
    // list and the detail dialog.
    void everyControlIsNamed() {
        signIn();
        QTRY_COMPARE(text("homeOrderNumber"), QStringLiteral("#10418"));
        // Collects the kinds of control met in all three scans, which the check at the end relies
        // on.
        QSet<QString> checked;
        QStringList unnamed = test::UnnamedControls::under(*m_app.layout().mainArea()->widget(), &checked);
        m_app.shell().showPriceList(QStringLiteral("all"));
        QTRY_COMPARE(shownNames().size(), 6);
        unnamed += test::UnnamedControls::under(*m_app.layout().mainArea()->widget(), &checked);
        // Opens the dialog through the view's state and not by a click in the grid. Its accessible
        // name, checked last, must be the product's name.
        view()->state().openDetail(1201);
        QTRY_VERIFY(view()->detailDialog() && view()->detailDialog()->isVisible());
        unnamed += test::UnnamedControls::under(*view()->detailDialog(), &checked);
        QCOMPARE(unnamed, QStringList());
        // An empty list of unnamed controls proves little if the scans found no controls, so these
        // four kinds must have been among them.
        for (const char *kind :
             {"quolm::ui::ProductGridView", "QLineEdit", "quolm::ui::TabButton", "QPushButton"})
            QVERIFY2(checked.contains(QString::fromLatin1(kind)), kind);
        QCOMPARE(view()->detailDialog()->accessibleName(),
                 QStringLiteral("Squad Raid Carry — Delta Frontier (PC)"));
    }

private:
    // The window is made active before signing in, since the offscreen platform does not do so by
    // itself.
    void signIn() {
        QApplication::setActiveWindow(&m_app.ui());
        QVERIFY(QTest::qWaitForWindowActive(&m_app.ui()));
        m_app.signIn();
    }
    // Null until the price list has been made. shownNames() allows for that, but tabs() does not,
    // so call tabs() only once the price list is open.
    PriceListView *view() const { return m_app.layout().findChild<PriceListView *>(); }
    TabStrip *tabs() const { return view()->findChild<TabStrip *>(QStringLiteral("pricesCategory")); }
    // Reads the display text of the model's rows in order, so products scrolled out of sight count
    // too. Without a view the list is empty, which lets a test poll it early.
    QStringList shownNames() const {
        QStringList names;
        if (!view())
            return names;
        const QAbstractItemModel *model = view()->grid().model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }
    // Returns the text of a hidden label as well, and an empty string when there is no such label.
    QString text(const char *name) const {
        auto *label = m_app.layout().findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Null while the button does not exist, so a test that may come too early waits for it before
    // clicking.
    QPushButton *button(const char *name) const {
        return m_app.layout().findChild<QPushButton *>(QString::fromLatin1(name));
    }

    test::MainUiFixture m_app;
};

QTEST_MAIN(CatalogFlowTest)
#include "tst_catalogflow.moc"
