// The support view of the main window against the stand-in services,
// offscreen: a pre-sales question with two files that gets a live reply,
// opening and saving the files of the history, reaching an order's support
// chat, where pasted files go, the pre-sales tab coming back, the unread
// count on every badge and a send while offline.

#include "app/MainUi.h"
#include "support/MainUiFixture.h"
#include "support/UnnamedControls.h"
#include "ui/chat/ConversationPanel.h"
#include "ui/chat/ConversationStore.h"
#include "ui/chat/MessageHistoryView.h"
#include "ui/chat/MessageListModel.h"
#include "ui/composer/ChatComposer.h"
#include "ui/composer/DraftStore.h"
#include "ui/net/NetworkReachability.h"
#include "ui/orders/OrderStore.h"
#include "ui/shell/AppShell.h"
#include "ui/shell/SignedInLayout.h"
#include "ui/shell/WindowActivity.h"
#include "ui/signin/SignInController.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPicker.h"
#include "ui/support/AttachmentPreview.h"
#include "ui/support/PresalesChat.h"
#include "ui/support/PresalesState.h"
#include "ui/support/SupportOrderListView.h"
#include "ui/support/SupportOrdersTab.h"
#include "ui/support/SupportProgressPanel.h"
#include "ui/support/SupportView.h"
#include "ui/widgets/Badge.h"
#include "ui/widgets/TabButton.h"
#include "ui/widgets/TabStrip.h"
#include "ui/widgets/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace quolm;
using namespace quolm::ui;

namespace {

const QString order = QStringLiteral("so_20418");
const QString uploadFailed = QStringLiteral("Upload failed. Check file type, connection and permissions.");

QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray pngBytes() {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList labelTexts(const QWidget &widget) {
    QStringList texts;
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&widget))
            texts.append(label->text());
    }
    return texts;
}

} // namespace

class SupportFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { Theme::install(*qApp); }

    void init() {
        QString error;
        QVERIFY2(m_app.start(&error), qPrintable(error));
        m_app.signInInFront();
        QVERIFY(m_files.isValid());
    }

    void cleanup() { m_app.stop(); }

    // A question with two files: each upload shows its progress, the files
    // name themselves in the blank draft, the message goes with both, the
    // staff's reply shows live, the image opens, the PDF is saved, the
    // refunds show in their currencies, and an order's support chat is one
    // click away.
    void aQuestionWithTwoFilesGetsALiveReply() {
        PresalesChat &chat = openPresales();
        QTRY_COMPARE(chat.state().messages().size(), 4);
        QTRY_COMPARE(chat.model().rowCount(), 4);

        // Refunds: dollars in cents, yen as they are.
        QTRY_COMPARE(chat.progress().items().size(), 2);
        // Number formats may space the code with a no-break space.
        QString progress = labelTexts(chat.progress()).join(QLatin1Char('\n'));
        progress.replace(QChar(0x00a0), QLatin1Char(' ')).replace(QChar(0x202f), QLatin1Char(' '));
        QVERIFY2(progress.contains(QStringLiteral("USD 19.99")), qPrintable(progress));
        QVERIFY2(progress.contains(QStringLiteral("JPY 3,500")), qPrintable(progress));

        const QString shot = write(QStringLiteral("shot.png"), pngBytes());
        const QString quote = write(QStringLiteral("quote.pdf"), "%PDF-1.4\n% a quote\n%%EOF\n");
        chat.setFileChooser([&](QWidget *, const QString &) { return QStringList{shot, quote}; });
        QSignalSpy progressed(&chat.picker(), &AttachmentPicker::uploadProgressed);
        QPushButton *choose =
            chat.picker().findChild<QPushButton *>(QStringLiteral("attachmentPickerChoose"));
        QVERIFY(choose && choose->isVisible());
        choose->click();
        QTRY_COMPARE(chat.state().pendingAttachments().size(), 2);
        QTRY_VERIFY(!chat.picker().uploading());
        QStringList completed;
        for (const QList<QVariant> &report : progressed) {
            if (report.at(1).toInt() == 100)
                completed.append(report.at(0).toString());
        }
        QCOMPARE(completed, (QStringList{QStringLiteral("shot.png"), QStringLiteral("quote.pdf")}));
        QCOMPARE(chat.composer().value(), QStringLiteral("📎 shot.png\n📎 quote.pdf"));

        type(chat, QString());
        QTest::keyClick(chat.composer().input(), Qt::Key_Return);
        type(chat, QStringLiteral("Does this work on console?"));
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(!chat.state().sending());
        QVERIFY(!chat.state().sendFailed());
        QTRY_COMPARE(chat.state().messages().size(), 5);
        const SupportMessage sent = chat.state().messages().last();
        QVERIFY(sent.fromClient());
        QCOMPARE(sent.message, QStringLiteral("📎 shot.png\n📎 quote.pdf\nDoes this work on console?"));
        QCOMPARE(sent.attachments.size(), 2);
        QCOMPARE(sent.attachments.at(0).name, QStringLiteral("shot.png"));
        QCOMPARE(sent.attachments.at(1).mime, QStringLiteral("application/pdf"));
        QVERIFY(chat.state().pendingAttachments().isEmpty());
        QCOMPARE(chat.composer().value(), QString());
        QTRY_COMPARE(chat.model().rowCount(), 5);
        QCOMPARE(chat.model().index(4).data(MessageListModel::AttachmentsRole).toStringList().size(), 2);

        // The staff's reply arrives over the live channel.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/support/reply"),
                           json({{"message", "Yes, console works the same."}}))
                     .status,
                 200);
        QTRY_COMPARE(chat.model().rowCount(), 6);
        QCOMPARE(chat.state().messages().last().message, QStringLiteral("Yes, console works the same."));
        QCOMPARE(chat.model().index(5).data(MessageListModel::SenderRole).toString(),
                 QStringLiteral("Mira · Quolm Support"));

        // The image of the second message opens in the preview, by keyboard.
        activateFirstAttachment(chat, 1);
        QTRY_VERIFY(chat.historyFiles().preview());
        AttachmentPreview *preview = chat.historyFiles().preview();
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->accessibleName(), QStringLiteral("queue-times.png"));
        QTest::keyClick(preview, Qt::Key_Escape);
        QTRY_VERIFY(!chat.historyFiles().preview());

        // The PDF of the fourth is saved into the download folder.
        activateFirstAttachment(chat, 3);
        const QString saved = m_app.downloadsPath() + QStringLiteral("/refund-policy.pdf");
        QTRY_VERIFY(chat.historyFiles().statusText().endsWith(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("%PDF-"));

        // An order's support chat, from the orders tab.
        SupportView &view = *m_app.ui().supportView();
        view.tabs()->button(SupportView::ordersTab)->click();
        QCOMPARE(view.currentTab(), SupportView::ordersTab);
        SupportOrderListView *list = view.orders()->list();
        QTRY_VERIFY(list->model()->rowCount() > 0);
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        const QString first = m_app.ui().orders().orders().first().id;
        QTest::keyClick(list, Qt::Key_Enter);
        QTRY_COMPARE(m_app.shell().currentView(), ShellView::Messages);
        QTRY_COMPARE(m_app.ui().chatChannel(), QStringLiteral("support"));
        QCOMPARE(m_app.ui().orders().selectedOrderId(), std::optional<QString>(first));
    }

    // Only the pre-sales composer takes pasted files, and only while it
    // shows: the same file pasted into an order chat uploads nothing.
    void onlyThePresalesComposerTakesPastedFiles() {
        const QString shot = write(QStringLiteral("pasted.png"), pngBytes());
        // Any upload that starts is refused, and the fault plan counts it.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/faults"),
                           json({{"method", "POST"},
                                 {"path", "/api/v1/support/attachments"},
                                 {"status", 500},
                                 {"times", 0}}))
                     .status,
                 200);

        m_app.ui().openConversation(order, QStringLiteral("team"));
        ConversationPanel *panel = nullptr;
        QTRY_VERIFY((panel = m_app.layout().findChild<ConversationPanel *>()) && panel->isVisible());
        QTRY_VERIFY(!panel->composer().inputDisabled());
        pasteFile(*panel->composer().input(), shot);
        QTest::qWait(200);
        QCOMPARE(uploadsTried(), 0);
        QVERIFY(m_app.ui().supportView()->presales()->state().pendingAttachments().isEmpty());

        PresalesChat &chat = openPresales();
        QTRY_VERIFY(!chat.composer().inputDisabled());
        pasteFile(*chat.composer().input(), shot);
        QTRY_COMPARE(uploadsTried(), 1);
        QTRY_COMPARE(chat.picker().errorText(), uploadFailed);
        // The paste inserted nothing: the file is not text.
        QCOMPARE(chat.composer().value(), QString());

        // Another view shows: the pre-sales composer is hidden and takes
        // nothing either.
        m_app.shell().switchView(ShellView::Home);
        pasteFile(*chat.composer().input(), shot);
        QTest::qWait(200);
        QCOMPARE(uploadsTried(), 1);
    }

    void thePresalesTabComesBack_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the messages view's pre-sales card") << QStringLiteral("card");
        QTest::newRow("the shell's operation") << QStringLiteral("shell");
        QTest::newRow("another sign-in") << QStringLiteral("signIn");
    }

    void thePresalesTabComesBack() {
        QFETCH(QString, how);
        openPresales();
        SupportView *view = m_app.ui().supportView();
        view->tabs()->button(SupportView::ordersTab)->click();
        QCOMPARE(view->currentTab(), SupportView::ordersTab);
        QVERIFY(!view->presales()->state().active());
        m_app.shell().switchView(ShellView::Messages);

        if (how == QLatin1String("card")) {
            QPushButton *card = nullptr;
            QTRY_VERIFY(
                (card = m_app.layout().findChild<QPushButton *>(QStringLiteral("messagesPresalesOpen"))) &&
                card->isVisible());
            card->click();
        } else if (how == QLatin1String("shell")) {
            m_app.shell().showPresales();
        } else {
            m_app.shell().signIn().signOut();
            QTRY_COMPARE(m_app.shell().signIn().phase(), SignInController::Phase::SignedOut);
            m_app.signIn();
            m_app.shell().switchView(ShellView::Support);
        }
        QTRY_COMPARE(m_app.shell().currentView(), ShellView::Support);
        view = m_app.ui().supportView();
        QVERIFY(view);
        QCOMPARE(view->currentTab(), SupportView::presalesTab);
        QTRY_VERIFY(view->presales()->isVisible());
        QVERIFY(view->presales()->state().active());
    }

    // The demo conversation's unread message counts on the pre-sales tab,
    // the navigation's support entry and the messages view's card, and
    // reading it clears all three.
    void theUnreadCountReachesEveryBadge() {
        // Read marking waits while the support view is not shown.
        QTRY_COMPARE(m_app.ui().presalesUnread(), 1);
        SupportView *view = m_app.ui().supportView();
        QCOMPARE(view->presalesBadge()->count(), 1);
        Badge *support = m_app.layout().findChild<Badge *>(QStringLiteral("badge-support"));
        QVERIFY(support);
        QVERIFY(support->count() >= 1);
        const int supportBefore = support->count();
        m_app.shell().switchView(ShellView::Messages);
        Badge *card = nullptr;
        QTRY_VERIFY(card = m_app.layout().findChild<Badge *>(QStringLiteral("messagesPresalesBadge")));
        QCOMPARE(card->count(), 1);

        // A staff reply while the customer is elsewhere: two.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/support/reply"), json({{"message", "Hi!"}}))
                     .status,
                 200);
        QTRY_COMPARE(m_app.ui().presalesUnread(), 2);
        QTRY_COMPARE(card->count(), 2);
        QCOMPARE(view->presalesBadge()->count(), 2);
        QCOMPARE(support->count(), supportBefore + 1);

        // Looking at the chat reads it through.
        PresalesChat &chat = openPresales();
        QTRY_COMPARE(m_app.ui().presalesUnread(), 0);
        QCOMPARE(view->presalesBadge()->count(), 0);
        QCOMPARE(support->count(), supportBefore - 1);
        QVERIFY(chat.state().highestMarkedSequence() > 0);
    }

    // Offline, the note says the draft is kept and the send waits; back
    // online, the same draft goes out.
    void offlineKeepsTheDraftUntilTheNetworkIsBack() {
        PresalesChat &chat = openPresales();
        QTRY_VERIFY(!chat.composer().inputDisabled());
        m_app.ui().network().report(false);
        QVERIFY(chat.offlineLabel()->isVisible());
        QCOMPARE(chat.offlineLabel()->text(),
                 QStringLiteral("You are offline. Your draft is kept; reconnect to send."));
        type(chat, QStringLiteral("Still there?"));
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTest::qWait(100);
        QVERIFY(!chat.state().sending());
        QCOMPARE(chat.state().messages().size(), 4);
        QCOMPARE(draft(chat), QStringLiteral("Still there?"));

        m_app.ui().network().report(true);
        QVERIFY(!chat.offlineLabel()->isVisible());
        QTest::keyClick(chat.composer().input(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(chat.state().messages().size(), 5);
        QCOMPARE(chat.state().messages().last().message, QStringLiteral("Still there?"));
        QTRY_COMPARE(draft(chat), QString());
    }

    // The head follows who handles the conversation; a failed load shows
    // its text with a retry that brings everything back, the messages kept
    // meanwhile.
    void theHeadFollowsTheConversationAndFailuresRetry_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("no pre-sales support here")
            << 404 << QStringLiteral("Pre-sales support is not available on this server yet.");
        QTest::newRow("a server failure")
            << 500 << QStringLiteral("Please retry. Your message has been kept.");
    }

    void theHeadFollowsTheConversationAndFailuresRetry() {
        QFETCH(int, status);
        QFETCH(QString, text);
        PresalesChat &chat = openPresales();
        QTRY_COMPARE(chat.model().rowCount(), 4);
        QCOMPARE(chat.handlerLabel()->text(), QStringLiteral("Handled by Mira · Quolm Support"));
        QCOMPARE(chat.statusBadge()->text(), QStringLiteral("Being handled"));
        QVERIFY(!chat.errorLabel()->isVisible());

        // Every list load fails until the retry; the change's live event asks
        // for one. (One failing load alone could be followed by another that
        // the same change asks for, and that one would clear the error again.)
        const auto listAnswers = [&](const QJsonObject &fault) {
            QJsonObject body{{"method", "GET"}, {"path", "/api/v1/support/conversations"}};
            for (auto it = fault.begin(); it != fault.end(); ++it)
                body.insert(it.key(), it.value());
            return m_app.services().send("POST", QStringLiteral("/dev/faults"), json(body)).status == 200;
        };
        QVERIFY(listAnswers({{"status", status}, {"times", 0}}));
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/support/status"), json({{"status", "waiting"}}))
                     .status,
                 200);
        QTRY_VERIFY(chat.errorLabel()->isVisible());
        QCOMPARE(chat.errorLabel()->text(), text);
        QVERIFY(chat.retryButton()->isVisible());
        QCOMPARE(chat.model().rowCount(), 4);
        QCOMPARE(chat.statusBadge()->text(), QStringLiteral("Being handled"));

        // The server is back: the load's own answer again.
        QVERIFY(listAnswers({{"passThrough", true}, {"times", 0}}));
        chat.retryButton()->click();
        QTRY_VERIFY(!chat.errorLabel()->isVisible());
        QTRY_COMPARE(chat.statusBadge()->text(), QStringLiteral("Waiting for support"));
        QCOMPARE(chat.handlerLabel()->text(),
                 QStringLiteral("Ask about services or prices before placing an order."));

        // Taken again.
        QCOMPARE(m_app.services()
                     .send("POST", QStringLiteral("/dev/support/status"),
                           json({{"status", "handling"}, {"assignedSupportDisplayName", "Leo"}}))
                     .status,
                 200);
        QTRY_COMPARE(chat.handlerLabel()->text(), QStringLiteral("Handled by Leo"));
        QCOMPARE(chat.statusBadge()->text(), QStringLiteral("Being handled"));
    }

    // Scrolled up more than 70 px the customer is reading older messages:
    // a new reply is not marked read until the end is in sight again.
    void readMarksWaitWhileScrolledUp() {
        for (int i = 0; i < 8; ++i)
            QVERIFY(reply(QStringLiteral("Earlier note %1: the queue moves fast tonight.").arg(i)));
        PresalesChat &chat = openPresales();
        QTRY_COMPARE(chat.model().rowCount(), 12);
        QTRY_COMPARE(m_app.ui().presalesUnread(), 0);
        QScrollBar *bar = chat.history().verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 200);
        QTRY_COMPARE(bar->value(), bar->maximum());

        bar->setValue(bar->maximum() - 100);
        QVERIFY(!chat.state().followBottom());
        const qint64 marked = chat.state().highestMarkedSequence();
        QVERIFY(reply(QStringLiteral("Are you still there?")));
        QTRY_COMPARE(chat.model().rowCount(), 13);
        QTRY_COMPARE(m_app.ui().presalesUnread(), 1);
        QTest::qWait(200);
        QCOMPARE(chat.state().highestMarkedSequence(), marked);

        // Within 70 px of the end counts as the end.
        bar->setValue(bar->maximum() - 40);
        QVERIFY(chat.state().followBottom());
        QTRY_COMPARE(m_app.ui().presalesUnread(), 0);
        QVERIFY(chat.state().highestMarkedSequence() > marked);
    }

    // What assistive technology reads for each control of both tabs.
    void everyControlIsNamed() {
        PresalesChat &chat = openPresales();
        QTRY_COMPARE(chat.model().rowCount(), 4);
        QSet<QString> checked;
        QCOMPARE(test::UnnamedControls::under(*m_app.ui().supportView(), &checked), QStringList());
        for (const char *kind : {"quolm::ui::MessageHistoryView", "quolm::ui::TabButton", "QComboBox",
                                 "quolm::ui::BoundedTextEdit", "QPushButton"})
            QVERIFY2(checked.contains(QString::fromLatin1(kind)), kind);
        m_app.ui().supportView()->tabs()->button(SupportView::ordersTab)->click();
        QCOMPARE(test::UnnamedControls::under(*m_app.ui().supportView(), &checked), QStringList());
        QVERIFY(checked.contains(QStringLiteral("quolm::ui::SupportOrderListView")));
    }

private:
    PresalesChat &openPresales() {
        m_app.shell().showPresales();
        SupportView *view = nullptr;
        [&] { QTRY_VERIFY((view = m_app.ui().supportView()) && view->isVisible()); }();
        PresalesChat *chat = view->presales();
        [&] { QTRY_VERIFY(chat->state().active()); }();
        // The account key has reached the chat.
        [&] { QTRY_VERIFY(!(chat = view->presales())->state().accountKey().isEmpty()); }();
        [&] { QTRY_VERIFY(chat->isVisible() && chat->state().active()); }();
        [&] { QTRY_VERIFY(!chat->state().initialLoading()); }();
        return *chat;
    }

    QString write(const QString &name, const QByteArray &bytes) {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    void type(PresalesChat &chat, const QString &text) {
        chat.composer().input()->setFocus();
        chat.composer().input()->moveCursor(QTextCursor::End);
        QTest::keyClicks(chat.composer().input(), text);
    }

    QString draft(PresalesChat &chat) {
        return m_app.ui().drafts().read(chat.state().accountKey(), chat.state().conversationKey()).text;
    }

    // What a file manager's copy puts on the clipboard, pasted with Ctrl+V.
    void pasteFile(QPlainTextEdit &input, const QString &path) {
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setMimeData(data);
        input.setFocus();
        QTest::keySequence(&input, QKeySequence::Paste);
    }

    // Enter on the message's first file: the keyboard starts on the
    // translate button and Left reaches the file.
    void activateFirstAttachment(PresalesChat &chat, int row) {
        MessageHistoryView &history = chat.history();
        QTRY_VERIFY(history.isEnabled());
        history.setFocus();
        history.setCurrentIndex(chat.model().index(row));
        QTest::keyClick(&history, Qt::Key_Left);
        QTest::keyClick(&history, Qt::Key_Enter);
    }

    bool reply(const QString &text) {
        return m_app.services()
                   .send("POST", QStringLiteral("/dev/support/reply"), json({{"message", text}}))
                   .status == 200;
    }

    int uploadsTried() {
        const QJsonArray faults =
            QJsonDocument::fromJson(m_app.services().send("GET", QStringLiteral("/dev/faults")).body)
                .object()
                .value("faults")
                .toArray();
        return faults.isEmpty() ? -1 : faults.first().toObject().value("served").toInt();
    }

    test::MainUiFixture m_app;
    QTemporaryDir m_files;
};

QTEST_MAIN(SupportFlowTest)
#include "tst_supportflow.moc"
