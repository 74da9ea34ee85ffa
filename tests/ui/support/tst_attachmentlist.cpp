/*
 * Opens attachments from an AttachmentList against a loopback server and checks where each one
 * ends up. A case registers an answer with serve(), gives the list its records, clicks a button
 * and waits for openFinished. An image leads to a preview, another file goes to the saver, and a
 * failure sets the alert and does neither. The rig's saver records its calls in memory; the last
 * case uses the real folder saver and reads the file back from disk.
 */
#include "support/LoopbackApiRig.h"
#include "support/TestAnswers.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPreview.h"
#include "ui/support/AttachmentText.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Encodes a plain image of the given size in memory, so the decoder gets a real PNG whose
// dimensions the case knows.
QByteArray png(const QSize &size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A list inside a window of a known size, on a loopback core API that
// serves attachment files by their percent-encoded id; a saver that keeps
// what it was handed.
struct ListRig {
    // Members are built in this order: the list needs the API and its parent window, so both come
    // first. The window owns the list and deletes it, and being declared after the API it is
    // destroyed before it.
    test::LoopbackApiRig api;
    QWidget window;
    AttachmentList *list = new AttachmentList(*api.api, &window);
    // The name and bytes of each saver call, in the order the calls came.
    QList<QPair<QString, QByteArray>> saved;

    ListRig() {
        // The preview limits follow from this size: 90 % of 1000 is 900 and 85 % of 800 is 680.
        // Changing it changes the sizes expected in previewsAnImage.
        window.resize(1000, 800);
        // Writes nothing to disk. The path it returns is the one the status line shows as the
        // place of the file.
        list->setSaver([this](const QString &name, const QByteArray &bytes) -> std::optional<QString> {
            saved.append({name, bytes});
            return QStringLiteral("/home/mika/Downloads/") + name;
        });
        window.show();
    }
    // The answer is captured by value, so it outlives the caller's copy and serves repeated
    // requests for the same id.
    void serve(const QString &encodedId, test::RoutedApiServer::Answer answer) {
        api.server->route(QStringLiteral("/api/v1/support/attachments/") + encodedId,
                          [answer](const test::RoutedApiServer::Request &) { return answer; });
    }
    // The spy is set up before the click, so the signal cannot slip past it. QVERIFY leaves only
    // this helper: after a timeout the case is marked as failed but still runs on with its next
    // line.
    void openFirst() {
        QSignalSpy finished(list, &AttachmentList::openFinished);
        list->buttons().first()->click();
        QVERIFY(finished.wait(5000));
    }
};

} // namespace

class AttachmentListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void namesEachFileWithItsSize_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        // Sizes are divided by 1024 and rounded up: 1 byte gives 1 KB, 1024 still 1 and 1025
        // already 2, while an empty file stays at 0. Large sizes stay in KB, so 5242880 bytes read
        // 5120 KB.
        QTest::newRow("empty") << qint64(0) << "📎 notes.txt · 0 KB";
        QTest::newRow("one byte") << qint64(1) << "📎 notes.txt · 1 KB";
        QTest::newRow("1024 bytes") << qint64(1024) << "📎 notes.txt · 1 KB";
        QTest::newRow("1025 bytes") << qint64(1025) << "📎 notes.txt · 2 KB";
        QTest::newRow("5 MB") << qint64(5 * 1024 * 1024) << "📎 notes.txt · 5120 KB";
    }
    void namesEachFileWithItsSize() {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        ListRig rig;
        rig.list->setAttachments(
            {{"a1", "notes.txt", "text/plain", size}, {"a2", "b.pdf", "application/pdf", 1}});
        // Buttons come in the order of the records; openFirst() and the uses of last() depend on
        // that.
        const QList<QPushButton *> buttons = rig.list->buttons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.first()->text(), text);
        QCOMPARE(buttons.first()->accessibleName(), text);
        QCOMPARE(buttons.last()->text(), QStringLiteral("📎 b.pdf · 1 KB"));
    }

    // An image opens over the window under its name, scaled into 90 % × 85 %
    // of it; a click anywhere on it, or its "×", closes it.
    void previewsAnImage_data() {
        QTest::addColumn<QString>("closeBy");
        QTest::newRow("click on the image") << "image";
        QTest::newRow("click on the backdrop") << "backdrop";
        QTest::newRow("the close button") << "close";
    }
    void previewsAnImage() {
        QFETCH(QString, closeBy);
        ListRig rig;
        // Without a listening server the open would fail for a reason that has nothing to do with
        // the case.
        QVERIFY(rig.api.listening);
        // The route sees the decoded path; the request line shows the id was
        // sent as one path segment.
        rig.serve(QStringLiteral("img/1 a"), {200, {{"Content-Type", "image/png"}}, png({2000, 500})});
        // The recorded size of 1 does not match the real body; the preview goes by the downloaded
        // bytes.
        rig.list->setAttachments({{"img/1 a", "screen.png", "image/png", 1}});
        rig.openFirst();
        QCOMPARE(rig.api.server->requests().first().target,
                 QByteArray("/api/v1/support/attachments/img%2F1%20a"));
        QCOMPARE(rig.list->errorText(), QString());
        AttachmentPreview *preview = rig.list->preview();
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->accessibleName(), QStringLiteral("screen.png"));
        QCOMPARE(preview->windowTitle(), QStringLiteral("screen.png"));
        // 2000 × 500 into 900 × 680: the width decides.
        QCOMPARE(preview->shownSize(), QSize(900, 225));
        QCOMPARE(preview->closeButton()->text(), QStringLiteral("×"));
        QCOMPARE(preview->closeButton()->accessibleName(), QStringLiteral("Close"));
        // The button was off during the fetch and has to be back as soon as the preview is open,
        // not only after it closes.
        QVERIFY(rig.list->buttons().first()->isEnabled());

        // The image is at most 900 wide in a window of 1000, so a click at (3, 3) lands on the
        // preview beside it and tests the backdrop.
        if (closeBy == QLatin1String("image"))
            QTest::mouseClick(preview->findChild<QLabel *>(QStringLiteral("attachmentPreviewImage")),
                              Qt::LeftButton);
        else if (closeBy == QLatin1String("backdrop"))
            QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(3, 3));
        else
            preview->closeButton()->click();
        // Asks the list again and does not touch the local pointer, which may be dangling once the
        // preview has closed.
        QTRY_VERIFY(!rig.list->preview());
    }

    // A small image is shown as it is, never blown up.
    void keepsASmallImageAtItsSize() {
        ListRig rig;
        // Filling 900 × 680 would take a factor of 22.5 (900 / 40), so this fails if the scale is
        // not capped at 1.
        rig.serve(QStringLiteral("i2"), {200, {}, png({40, 30})});
        rig.list->setAttachments({{"i2", "tiny.png", "image/png", 1}});
        rig.openFirst();
        QVERIFY(rig.list->preview());
        QCOMPARE(rig.list->preview()->shownSize(), QSize(40, 30));
    }

    void failsWhereTheFileIsUnavailable_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << "application/pdf" << QByteArray("{}");
        // The body is a valid PNG, so a list that looked at the bytes and not at the status would
        // open a preview here.
        QTest::newRow("500 for an image") << 500 << "image/png" << png({10, 10});
        // The request itself succeeds; the failure comes from decoding and has to end in the same
        // alert.
        QTest::newRow("undecodable image") << 200 << "image/webp" << QByteArray("not an image at all");
    }
    void failsWhereTheFileIsUnavailable() {
        QFETCH(int, status);
        QFETCH(QString, mime);
        QFETCH(QByteArray, body);
        ListRig rig;
        QVERIFY(rig.api.listening);
        rig.serve(QStringLiteral("f1"), {status, {}, body});
        rig.list->setAttachments({{"f1", "file", mime, 1}});
        rig.openFirst();
        // One text in three languages, the same whatever the interface language.
        const QString unavailable = QStringLiteral("File unavailable / 无法读取附件 / Файл недоступен");
        QCOMPARE(rig.list->errorText(), unavailable);
        auto *alert = rig.list->findChild<QLabel *>(QStringLiteral("attachmentListError"));
        QCOMPARE(alert->text(), unavailable);
        QVERIFY(alert->isVisible());
        QVERIFY(!rig.list->preview());
        QVERIFY(rig.saved.isEmpty());
        // The button comes back after a failure, so the user can try again.
        QVERIFY(rig.list->buttons().first()->isEnabled());
    }

    // Any other file goes to the saver under its name, and the status line
    // names where it went; the alert of an earlier failure goes.
    void savesOtherFiles() {
        ListRig rig;
        QVERIFY(rig.api.listening);
        // Set so that the "Saved to" line further down can be compared in English.
        rig.list->setLanguage(QStringLiteral("en"));
        rig.serve(QStringLiteral("missing"), {404, {}, "{}"});
        rig.serve(QStringLiteral("p1"), {200, {{"Content-Type", "application/pdf"}}, "%PDF-1.7 bytes"});
        rig.list->setAttachments(
            {{"missing", "gone.pdf", "application/pdf", 1}, {"p1", "invoice.pdf", "application/pdf", 14}});
        // Opens the missing file first, to have an alert on show that the successful open must
        // then remove.
        rig.openFirst();
        QVERIFY(!rig.list->errorText().isEmpty());

        // openFirst() clicks the first button only, so the second open needs a spy and a wait of
        // its own.
        QSignalSpy finished(rig.list, &AttachmentList::openFinished);
        rig.list->buttons().last()->click();
        QVERIFY(finished.wait(5000));
        QCOMPARE(rig.saved.size(), 1);
        // The name comes from the record, not from the id "p1" in the address.
        QCOMPARE(rig.saved.first().first, QStringLiteral("invoice.pdf"));
        QCOMPARE(rig.saved.first().second, QByteArray("%PDF-1.7 bytes"));
        QCOMPARE(rig.list->errorText(), QString());
        QVERIFY(!rig.list->findChild<QLabel *>(QStringLiteral("attachmentListError"))->isVisible());
        auto *status = rig.list->findChild<QLabel *>(QStringLiteral("attachmentListStatus"));
        QCOMPARE(status->text(), QStringLiteral("Saved to /home/mika/Downloads/invoice.pdf"));
        QVERIFY(status->isVisible());
        QVERIFY(!rig.list->preview());
    }

    // While one file is on its way every button waits, and a second open
    // asks for nothing.
    void buttonsWaitDuringAFetch() {
        ListRig rig;
        QVERIFY(rig.api.listening);
        test::RoutedApiServer::Answer held{200, {}, "text"};
        // The server keeps this answer back until releaseHeld(), so the state during the fetch can
        // be checked without racing the network.
        held.held = true;
        rig.serve(QStringLiteral("t1"), held);
        rig.list->setAttachments({{"t1", "a.txt", "text/plain", 4}, {"t2", "b.txt", "text/plain", 4}});
        rig.list->buttons().first()->click();
        QVERIFY(rig.list->fetching());
        for (QPushButton *button : rig.list->buttons())
            QVERIFY(!button->isEnabled());
        // Calls open() directly because a disabled button swallows clicks; this reaches the guard
        // inside open() itself.
        rig.list->open(rig.list->attachments().last());
        QTRY_COMPARE(rig.api.server->requests().size(), 1);
        // Has to exist before the answer is released, or the signal could arrive unseen.
        QSignalSpy finished(rig.list, &AttachmentList::openFinished);
        QCOMPARE(rig.api.server->releaseHeld(), 1);
        QVERIFY(finished.wait(5000));
        for (QPushButton *button : rig.list->buttons())
            QVERIFY(button->isEnabled());
        // Counted again at the end: a second open that had been queued and not dropped would have
        // sent its request by now.
        QCOMPARE(rig.api.server->requests().size(), 1);
        QCOMPARE(rig.saved.size(), 1);
        QCOMPARE(rig.saved.first().first, QStringLiteral("a.txt"));
    }

    // The saver the application uses: the file lands in the folder under its
    // safe name and the status line says where; a folder that cannot be
    // written shows the failure and claims nothing.
    void theFolderSaverSavesOrSaysItFailed() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        {
            ListRig rig;
            rig.list->setSaver(AttachmentList::savingInto(folder.path()));
            rig.serve(QStringLiteral("t1"), {200, {}, "text"});
            // The "../" must not lead out of the folder: the file is expected as a.txt directly
            // inside it.
            rig.list->setAttachments({{"t1", "../a.txt", "text/plain", 4}});
            rig.openFirst();
            const QString path = folder.filePath(QStringLiteral("a.txt"));
            // Only the end is compared, because no language is set and the words before the path
            // depend on it.
            QVERIFY(rig.list->statusText().endsWith(path));
            QCOMPARE(rig.list->errorText(), QString());
            // Read back from disk right after openFinished, so the bytes have to be written out by
            // the time that signal comes.
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), QByteArray("text"));
        }
        {
            // A file where the folder should be.
            const QString blocked = folder.filePath(QStringLiteral("blocked"));
            // An ordinary file at this path makes writing below it fail for any user, whereas a
            // folder without write permission would not stop root.
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            ListRig rig;
            rig.list->setSaver(AttachmentList::savingInto(blocked));
            rig.serve(QStringLiteral("t1"), {200, {}, "text"});
            rig.list->setAttachments({{"t1", "a.txt", "text/plain", 4}});
            rig.openFirst();
            // A status line here would claim a file that was not saved.
            QCOMPARE(rig.list->statusText(), QString());
            QCOMPARE(rig.list->errorText(), AttachmentText::fileUnavailable());
        }
    }
};

QTEST_MAIN(AttachmentListTest)
#include "tst_attachmentlist.moc"
