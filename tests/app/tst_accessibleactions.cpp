// The main window worked the way a screen reader or a switch device works it:
// each control is found in the accessibility tree by its role and name, read
// for its state and worked through its first (default) action, exactly as the
// Linux bridge does for an assistive tool. Every control must do what its
// click does.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "ui/core/Preferences.h"
#include "ui/settings/AboutUpdatesPanel.h"
#include "ui/settings/DeviceSettings.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/ShellView.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/widgets/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Depth first, as an assistive tool walks the tree.
QAccessibleInterface *findAccessible(QAccessibleInterface *node, QAccessible::Role role,
                                     const QString &name) {
    if (!node)
        return nullptr;
    if (node->role() == role && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(node->child(i), role, name))
            return found;
    }
    return nullptr;
}

ShellView viewNamed(const QString &name) {
    for (const ShellView view : allShellViews) {
        if (shellViewName(view) == name)
            return view;
    }
    qFatal("no view named %s", qPrintable(name));
}

// What an assistive tool does to work a control: its first action.
void doDefaultAction(QAccessibleInterface *control) {
    QAccessibleActionInterface *actions = control->actionInterface();
    QVERIFY(actions);
    QVERIFY(!actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().constFirst());
}

} // namespace

class AccessibleActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
    }

    void cleanup() { m_app.stop(); }

    void everyEntryOpensItsView_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("view");

        const auto row = [](const char *tag, QAccessible::Role role, const char *name, const char *view) {
            QTest::newRow(tag) << int(role) << QString::fromUtf8(name) << QString::fromLatin1(view);
        };
        // The side column's entries.
        row("home", QAccessible::PageTab, "Home", "home");
        row("prices", QAccessible::PageTab, "Price list", "prices");
        row("orders", QAccessible::PageTab, "My Orders", "orders");
        row("messages", QAccessible::PageTab, "Messages", "messages");
        row("voice", QAccessible::PageTab, "Voice", "voice");
        row("support", QAccessible::PageTab, "Support", "support");
        row("settings", QAccessible::PageTab, "Settings", "settings");
        row("profile", QAccessible::PageTab, "Account & Security", "profile");
        // The header's buttons that open a view.
        row("header bell", QAccessible::Button, "Notifications", "messages");
        row("header profile", QAccessible::Button, "Account & Security", "profile");
    }

    void everyEntryOpensItsView() {
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, view);
        markViews();
        m_app.signIn();
        // Start from another view, so the entry has something to change.
        const ShellView target = viewNamed(view);
        shell().switchView(target == ShellView::Home ? ShellView::Settings : ShellView::Home);
        QSignalSpy changes(&shell(), &AppShell::viewChanged);

        QAccessibleInterface *control = findAccessible(window(), QAccessible::Role(role), name);
        QVERIFY2(control, qPrintable(name));
        const bool tab = role == QAccessible::PageTab;
        if (tab) {
            QAccessibleInterface *list = control->parent();
            QCOMPARE(list->role(), QAccessible::PageTabList);
            QCOMPARE(list->text(QAccessible::Name), QStringLiteral("PLAYER SERVICES"));
            QVERIFY(control->state().selectable);
            QVERIFY(!control->state().selected);
        }
        QCOMPARE(control->actionInterface()->actionNames().constFirst(),
                 QAccessibleActionInterface::pressAction());

        doDefaultAction(control);
        QCOMPARE(shell().currentView(), target);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(layout().property("view").toString(), view);
        QWidget *content = layout().currentContent();
        QVERIFY(content);
        QCOMPARE(content->objectName(), QStringLiteral("view-") + view);
        QVERIFY(content->isVisible());
        if (tab) {
            // The entry is the one selected tab of the list.
            QAccessibleInterface *list = control->parent();
            for (int i = 0; i < list->childCount(); ++i) {
                QAccessibleInterface *other = list->child(i);
                QCOMPARE(other->state().selected, other->text(QAccessible::Name) == name);
            }
        }
    }

    // The mouse, the keyboard and the accessible action choose an entry the
    // same way: once, with what the entry's click also does (the orders
    // entry clears the selected order), again when it is the current one.
    void everyWayOfChoosingAnEntryCountsOnce_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Space") << "Space";
        QTest::newRow("accessible action") << "action";
    }

    void everyWayOfChoosingAnEntryCountsOnce() {
        QFETCH(QString, way);
        markViews();
        m_app.signIn();
        auto *entry = layout().findChild<QToolButton *>(QStringLiteral("nav-orders"));
        QVERIFY(entry);
        QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(entry);
        QCOMPARE(tab->role(), QAccessible::PageTab);
        QSignalSpy changes(&shell(), &AppShell::viewChanged);
        QSignalSpy cleared(&shell(), &AppShell::orderSelectionCleared);
        const auto choose = [&] {
            if (way == QLatin1String("mouse"))
                QTest::mouseClick(entry, Qt::LeftButton);
            else if (way == QLatin1String("Space"))
                QTest::keyClick(entry, Qt::Key_Space);
            else
                doDefaultAction(tab);
        };

        choose();
        QCOMPARE(shell().currentView(), ShellView::Orders);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(cleared.size(), 1);
        QVERIFY(entry->isChecked());
        QVERIFY(tab->state().selected);

        // Chosen again: still the current, selected entry.
        choose();
        QCOMPARE(shell().currentView(), ShellView::Orders);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(cleared.size(), 2);
        QVERIFY(entry->isChecked());
        QVERIFY(tab->state().selected);
        QWidget *content = layout().currentContent();
        QVERIFY(content);
        QCOMPARE(content->objectName(), QStringLiteral("view-orders"));
        QVERIFY(content->isVisible());
    }

    void switchesChangeAndStoreTheirSetting_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("before");
        QTest::addColumn<QString>("stateText");

        QTest::newRow("run in background")
            << "Run in background" << DeviceSettings::backgroundRunKey << false << "Enabled";
        QTest::newRow("notifications")
            << "System notifications" << DeviceSettings::notificationsKey << true << "Disabled";
    }

    void switchesChangeAndStoreTheirSetting() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QFETCH(bool, before);
        QFETCH(QString, stateText);
        DeviceSettings &settings = m_app.ui().settings();
        const auto current = [&] {
            return key == DeviceSettings::backgroundRunKey ? settings.backgroundRun()
                                                           : settings.notificationsEnabled();
        };
        const auto stored = [&] { return Preferences(m_app.preferencesPath()).value(key); };
        m_app.signIn();
        shell().switchView(ShellView::Settings);

        QAccessibleInterface *toggle = findAccessible(window(), QAccessible::CheckBox, name);
        QVERIFY2(toggle, qPrintable(name));
        QVERIFY(toggle->state().checkable);
        QCOMPARE(bool(toggle->state().checked), before);
        QCOMPARE(current(), before);
        QCOMPARE(toggle->actionInterface()->actionNames().constFirst(),
                 QAccessibleActionInterface::toggleAction());

        doDefaultAction(toggle);
        QCOMPARE(current(), !before);
        QCOMPARE(stored(), before ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(bool(toggle->state().checked), !before);
        QCOMPARE(toggle->text(QAccessible::Description), stateText);

        doDefaultAction(toggle);
        QCOMPARE(current(), before);
        QCOMPARE(stored(), before ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(bool(toggle->state().checked), before);
    }

    void sectionFoldsThroughItsAction() {
        m_app.signIn();
        shell().switchView(ShellView::Settings);
        auto *view = layout().findChild<SettingsView *>();
        QVERIFY(view);
        QWidget *panel = view->aboutPanel();

        // A button that says whether its content is shown, not a check box.
        QAccessibleInterface *header =
            findAccessible(window(), QAccessible::Button, QStringLiteral("About & updates"));
        QVERIFY(header);
        QVERIFY(header->state().expandable);
        QVERIFY(header->state().collapsed);
        QVERIFY(!header->state().expanded);
        QVERIFY(!panel->isVisible());
        QCOMPARE(header->actionInterface()->actionNames().constFirst(),
                 QAccessibleActionInterface::pressAction());

        doDefaultAction(header);
        QVERIFY(panel->isVisible());
        QVERIFY(header->state().expanded);
        QVERIFY(!header->state().collapsed);

        doDefaultAction(header);
        QVERIFY(!panel->isVisible());
        QVERIFY(header->state().collapsed);
    }

    // The password toggle reports its pressed state as checked, and its
    // action shows the password as a click does.
    void passwordToggleShowsThroughItsAction() {
        auto *password = shell().findChild<QLineEdit *>(QStringLiteral("signInPassword"));
        QVERIFY(password);
        QAccessibleInterface *toggle =
            findAccessible(window(), QAccessible::CheckBox, QStringLiteral("Show"));
        QVERIFY(toggle);
        QVERIFY(!toggle->state().checked);

        doDefaultAction(toggle);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QVERIFY(toggle->state().checked);
        QCOMPARE(toggle->text(QAccessible::Name), QStringLiteral("Hide"));

        doDefaultAction(toggle);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(!toggle->state().checked);
    }

private:
    // Every view shows a stand-in that names it, so a test sees which view
    // is on screen.
    void markViews() {
        for (const ShellView view : allShellViews) {
            shell().setViewFactory(view, [view] {
                auto *content = new QLabel(shellViewName(view));
                content->setObjectName(QStringLiteral("view-") + shellViewName(view));
                return content;
            });
        }
    }

    QAccessibleInterface *window() { return QAccessible::queryAccessibleInterface(&m_app.ui()); }
    AppShell &shell() { return m_app.shell(); }
    SignedInLayout &layout() { return m_app.layout(); }

    test::MainUiFixture m_app;
};

QTEST_MAIN(AccessibleActionsTest)
#include "tst_accessibleactions.moc"
