/*
 * Follows files from the choice in the picker to the stored record, against a loopback server.
 * PickerRig replaces the file dialog with a prepared list and answers uploads as a small server
 * would. Cases compare the picker's alert, the upload bodies the server logged and the pending
 * list afterwards. A batch goes out file by file in the chosen order and stops at its first
 * failure; what went through before that stays pending. Further cases cover progress, a busy or
 * disabled picker, pasted images, removal and language.
 */
#include "support/LoopbackApiRig.h"
#include "support/TestAnswers.h"
#include "ui/support/AttachmentList.h"
#include "ui/support/AttachmentPicker.h"
#include "ui/support/AttachmentText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using namespace quolm;
using namespace quolm::ui;
using Entry = AttachmentText::Entry;

namespace {

// Used both to register the route and to pick uploads out of the request log, so the two stay in
// step.
const QString uploadPath = QStringLiteral("/api/v1/support/attachments");
// 5242880 bytes, and inclusive: the rows below expect a file of exactly this size to go and one of
// a single byte more to be refused.
constexpr qint64 limit = 5 * 1024 * 1024;

// Expected alerts come from the application's own table, so the rows check which alert appears;
// its wording is checked in speaksTheInterfaceLanguage.
QString english(Entry entry) {
    return AttachmentText::text(QStringLiteral("en"), entry);
}

// A record that stands only in the pending list: no file and no upload belong to it.
// pendingRecord(0) is old-0.txt.
AttachmentRecord pendingRecord(int n) {
    return {QStringLiteral("old-%1").arg(n), QStringLiteral("old-%1.txt").arg(n),
            QStringLiteral("text/plain"), 10};
}

// A picker on a loopback core API whose attachment endpoint stores what it
// is sent: it answers each upload with a record of the name and the decoded
// size, and refuses any file named "refused.pdf" with 415, as a server that
// does not take the type.
struct PickerRig {
    // The picker is built from the API, so the API has to come first; the picker is then also
    // destroyed before it.
    test::LoopbackApiRig api;
    QTemporaryDir files;
    AttachmentPicker picker{*api.api};
    // Done to the chosen files at the moment the choice is made: what
    // happens to a file between the dialog and its turn to upload.
    std::function<void()> afterChoice;
    // Read when the chooser runs, so a case has to fill it before calling choose().
    QStringList chosen;

    PickerRig() {
        api.server->route(uploadPath, [this](const test::RoutedApiServer::Request &request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QString name = body.value(QStringLiteral("name")).toString();
            // The request is in the log even though it is refused, so uploadedNames() lists
            // refused.pdf while the pending list does not.
            if (name == QLatin1String("refused.pdf"))
                return test::jsonAnswer(415, {{QStringLiteral("error"), QStringLiteral("UNSUPPORTED_TYPE")}});
            // The size in the record is that of the decoded bytes, not of the longer base64 text.
            const QByteArray data =
                QByteArray::fromBase64(body.value(QStringLiteral("data")).toString().toLatin1());
            return test::jsonAnswer(201,
                                    AttachmentRecord{QStringLiteral("att-%1").arg(uploads().size()), name,
                                                     QStringLiteral("application/octet-stream"), data.size()}
                                        .toJson());
        });
        // The space shows that the id travels in the JSON body as it is, without percent-encoding.
        picker.setConversationId(QStringLiteral("conv 1"));
        // Runs in place of the dialog. The files are changed before the paths are returned, so the
        // picker first hears of them in their changed state. afterChoice may be empty, and calling
        // an empty std::function throws, hence the test.
        picker.setFileChooser([this](QWidget *, const QString &) {
            if (afterChoice)
                afterChoice();
            return chosen;
        });
    }

    // Creates the file or replaces what it held, and returns its full path. The folder has to
    // exist already. QFile closes on return, so the bytes are on disk before the caller uses the
    // path.
    QString write(const QString &name, qint64 size, char fill = 'x') {
        QFile file(files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, fill));
        return file.fileName();
    }

    // The bodies of all upload requests in the order they arrived, refused ones included, parsed
    // afresh from the log on each call.
    QList<QJsonObject> uploads() const {
        QList<QJsonObject> bodies;
        for (const auto &request : api.server->requests()) {
            if (request.path() == uploadPath)
                bodies.append(QJsonDocument::fromJson(request.body).object());
        }
        return bodies;
    }
    QStringList uploadedNames() const {
        QStringList names;
        for (const QJsonObject &body : uploads())
            names.append(body.value(QStringLiteral("name")).toString());
        return names;
    }

    // The click runs the chooser at once; the wait then lasts until the batch has ended. A batch
    // refused up front returns immediately. The limit of 10 seconds leaves room for files of 5 MB.
    // As in any helper, a timeout marks the case as failed but does not stop it.
    void choose() {
        picker.findChild<QPushButton *>(QStringLiteral("attachmentPickerChoose"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!picker.uploading(), 10000);
    }
};

QStringList names(const AttachmentRecords &records) {
    QStringList found;
    for (const AttachmentRecord &record : records)
        found.append(record.name);
    return found;
}

} // namespace

class AttachmentPickerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row: files already pending, the files chosen (kind:name), what
    // happens to them once chosen, and the outcome: the alert, the files
    // the server received, and the pending list after the batch.
    void uploadsABatchUntilItsFirstFailure_data() {
        QTest::addColumn<int>("alreadyPending");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("received");
        QTest::addColumn<QStringList>("pendingAfter");

        // The names that pendingRecord() gives for 0 to 2; they have to change together with it.
        const QStringList old1{QStringLiteral("old-0.txt")};
        const QStringList old3{QStringLiteral("old-0.txt"), QStringLiteral("old-1.txt"),
                               QStringLiteral("old-2.txt")};
        QTest::newRow("all go through") << 0 << QStringList{"small:a.png", "small:b.txt"} << QString()
                                        << QStringList{"a.png", "b.txt"} << QStringList{"a.png", "b.txt"};
        // 3 + 3 = 6 is over the limit of 5 per message. The batch is refused as a whole: the two
        // files that would still fit are not sent.
        QTest::newRow("3 pending and 3 chosen: none uploaded")
            << 3 << QStringList{"small:a.png", "small:b.png", "small:c.png"} << english(Entry::TooManyFiles)
            << QStringList() << old3;
        // c.txt is small enough but comes after the failure, so it is not tried. a.png went out
        // before it and stays pending.
        QTest::newRow("second file one byte past 5 MB")
            << 0 << QStringList{"small:a.png", "big:b.pdf", "small:c.txt"} << english(Entry::FileTooLarge)
            << QStringList{"a.png"} << QStringList{"a.png"};
        QTest::newRow("exactly 5 MB goes")
            << 0 << QStringList{"limit:a.pdf"} << QString() << QStringList{"a.pdf"} << QStringList{"a.pdf"};
        // The file that was already pending survives the failure, and the new one is added behind
        // it.
        QTest::newRow("deleted after the choice")
            << 1 << QStringList{"small:a.png", "deleted:b.txt", "small:c.txt"} << english(Entry::ReadFailed)
            << QStringList{"a.png"} << QStringList{"old-0.txt", "a.png"};
        // The file has 10 bytes when it is written and limit + 1 when its turn comes, so the size
        // has to be checked after the choice.
        QTest::newRow("grown past the limit after the choice")
            << 1 << QStringList{"grown:a.txt"} << english(Entry::FileTooLarge) << QStringList() << old1;
        // Opening a FIFO for reading normally blocks until someone writes to it, so a picker that
        // tried would hang instead of showing the alert.
        QTest::newRow("a FIFO is never opened")
            << 0 << QStringList{"fifo:a.txt", "small:b.txt"} << english(Entry::ReadFailed) << QStringList()
            << QStringList();
        // The name ends in .png, so the extension alone must not make it pass as a file.
        QTest::newRow("a folder is no file") << 0 << QStringList{"folder:a.png"} << english(Entry::ReadFailed)
                                             << QStringList() << QStringList();
        // 2 + 3 = 5 is just within the limit, so the batch starts. refused.pdf reaches the server
        // and counts as received, but it does not become pending, and c.txt is not sent.
        QTest::newRow("415 from the server")
            << 2 << QStringList{"small:a.png", "small:refused.pdf", "small:c.txt"}
            << english(Entry::UploadFailed) << QStringList{"a.png", "refused.pdf"}
            << QStringList{"old-0.txt", "old-1.txt", "a.png"};
    }
    void uploadsABatchUntilItsFirstFailure() {
        QFETCH(int, alreadyPending);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        QFETCH(QStringList, received);
        QFETCH(QStringList, pendingAfter);

        PickerRig rig;
        QVERIFY(rig.api.listening);
        AttachmentRecords pending;
        for (int i = 0; i < alreadyPending; ++i)
            pending.append(pendingRecord(i));
        rig.picker.setPending(pending);
        // Changes are collected while the files are prepared and run later by afterChoice, inside
        // the chooser.
        QList<std::function<void()>> changes;
        // The expected bytes by name, kept for the small and limit kinds, whose content is
        // compared after the upload.
        QHash<QString, QByteArray> contents;
        // Each small file is filled with the next letter: a, b, c. If two bodies were swapped, the
        // comparison of contents would notice.
        char fill = 'a';
        for (const QString &file : std::as_const(files)) {
            // "small:a.png" splits into the kind "small" and the name "a.png". The second call
            // takes everything after the first colon.
            const QString kind = file.section(QLatin1Char(':'), 0, 0);
            const QString name = file.section(QLatin1Char(':'), 1);
            const QString path = rig.files.filePath(name);
            if (kind == QLatin1String("small")) {
                // Has to come before the write below, whose fill++ moves on to the next letter.
                contents.insert(name, QByteArray(300, fill));
                rig.write(name, 300, fill++);
            } else if (kind == QLatin1String("big")) {
                rig.write(name, limit + 1);
            } else if (kind == QLatin1String("limit")) {
                contents.insert(name, QByteArray(limit, 'L'));
                rig.write(name, limit, 'L');
            } else if (kind == QLatin1String("deleted")) {
                rig.write(name, 300);
                // The path is captured by value because the loop variable is gone by the time the
                // change runs.
                changes.append([path] { QFile::remove(path); });
            } else if (kind == QLatin1String("grown")) {
                rig.write(name, 10);
                // Writes to the same path again, so the 10 bytes are replaced by limit + 1.
                changes.append([&rig, name] { rig.write(name, limit + 1); });
            } else if (kind == QLatin1String("fifo")) {
                // encodeName() turns the path into the bytes the file system uses, which is what
                // the C call takes.
                QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir(rig.files.path()).mkdir(name));
            }
            // Every kind is added, unreadable ones too, in the order of the row; that order
            // decides which failure comes first.
            rig.chosen.append(path);
        }
        rig.afterChoice = [&changes] {
            for (const auto &change : std::as_const(changes))
                change();
        };
        // Set up after setPending() above, so that only signals from the batch itself are counted.
        QSignalSpy changed(&rig.picker, &AttachmentPicker::pendingChanged);

        rig.choose();

        QCOMPARE(rig.picker.errorText(), error);
        auto *alert = rig.picker.findChild<QLabel *>(QStringLiteral("attachmentPickerError"));
        QCOMPARE(alert->text(), error);
        // The picker is not shown in this case, so isVisible() would be false throughout.
        // isVisibleTo() tells whether the label would show if the picker did.
        QCOMPARE(alert->isVisibleTo(&rig.picker), !error.isEmpty());
        QCOMPARE(rig.uploadedNames(), received);
        QCOMPARE(names(rig.picker.pending()), pendingAfter);
        // The owner hears of every file that went through, each time with
        // the whole list so far.
        const int uploaded = int(pendingAfter.size()) - alreadyPending;
        // One signal for each new entry. In the 415 row 3 pending afterwards less 2 before makes
        // one signal, for a.png.
        QCOMPARE(changed.size(), qMax(uploaded, 0));
        if (!changed.isEmpty())
            QCOMPARE(changed.last().first().value<AttachmentRecords>(), rig.picker.pending());
        // What the server received is each file's own bytes, for the
        // conversation, each under a request id of its own.
        QSet<QString> requestIds;
        for (const QJsonObject &body : rig.uploads()) {
            const QString name = body.value(QStringLiteral("name")).toString();
            QCOMPARE(body.value(QStringLiteral("conversationId")).toString(), QStringLiteral("conv 1"));
            if (contents.contains(name))
                QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("data")).toString().toLatin1()),
                         contents.value(name));
            const QString requestId = body.value(QStringLiteral("clientRequestId")).toString();
            // QUuid reads ids with or without braces, so the next line is needed to rule out the
            // braced form, which QUuid::toString() gives by default.
            QVERIFY(!QUuid::fromString(requestId).isNull());
            QVERIFY(!requestId.startsWith(QLatin1Char('{')));
            requestIds.insert(requestId);
        }
        // Equal ids would collapse into one entry of the set and make it smaller than the number
        // of uploads.
        QCOMPARE(requestIds.size(), rig.uploads().size());
        // The button has to be usable again after a failed batch as well as after a complete one.
        QVERIFY(rig.picker.findChild<QPushButton *>(QStringLiteral("attachmentPickerChoose"))->isEnabled());
    }

    // A file some hundred KB large shows its name and percentage while it
    // goes out, up to 100 %; the server gets the file name, never the folder
    // it lives in.
    void showsProgressAndSendsTheBaseName() {
        PickerRig rig;
        QVERIFY(rig.api.listening);
        // write() does not create folders, so these have to exist first.
        QVERIFY(QDir(rig.files.path()).mkpath(QStringLiteral("private/screens")));
        // 400 KB are 409600 bytes, which base64 turns into 546136 characters. The folders are part
        // of the chosen paths, which gives the name check something to find.
        rig.chosen = {rig.write(QStringLiteral("private/screens/shot.png"), 400 * 1024),
                      rig.write(QStringLiteral("private/notes.txt"), 200 * 1024)};
        QHash<QString, QList<int>> progress;
        QStringList shown;
        auto *line = rig.picker.findChild<QLabel *>(QStringLiteral("attachmentPickerProgress"));
        connect(&rig.picker, &AttachmentPicker::uploadProgressed, this,
                [&](const QString &name, int percent) {
                    progress[name].append(percent);
                    // Notes what the label reads at the moment of the signal, so the picker has to
                    // update the label before it emits.
                    shown.append(line->text());
                });

        rig.choose();

        QCOMPARE(rig.picker.errorText(), QString());
        QCOMPARE(rig.uploadedNames(), (QStringList{"shot.png", "notes.txt"}));
        // Searches the whole raw body and not just the name field, so the folder may not turn up
        // under another key either. The contents are all "x" and cannot match by chance.
        for (const auto &request : rig.api.server->requests())
            QVERIFY(!request.body.contains("private"));
        for (const QString &name : {QStringLiteral("shot.png"), QStringLiteral("notes.txt")}) {
            const QList<int> percents = progress.value(name);
            QVERIFY2(!percents.isEmpty(), qPrintable(name));
            // Equal neighbours are allowed: the same percentage may be reported twice, but it may
            // not go back.
            QVERIFY(std::is_sorted(percents.cbegin(), percents.cend()));
            QCOMPARE(percents.last(), 100);
        }
        QVERIFY(shown.contains(QStringLiteral("shot.png · 100 %")));
        // Once the batch is done the line has to go, although 100 % was the last thing reported.
        QVERIFY(!line->isVisibleTo(&rig.picker));
    }

    // While a file goes out the button says so and takes no second batch;
    // the picker's inputs switch it off as well.
    void oneBatchAtATime() {
        PickerRig rig;
        QVERIFY(rig.api.listening);
        // Takes the place of the rig's own route for this path, so the upload stays open until it
        // is released.
        rig.api.server->route(uploadPath, [](const test::RoutedApiServer::Request &) {
            auto answer = test::jsonAnswer(201, AttachmentRecord{"held", "a.png", "image/png", 300}.toJson());
            answer.held = true;
            return answer;
        });
        auto *button = rig.picker.findChild<QPushButton *>(QStringLiteral("attachmentPickerChoose"));
        QCOMPARE(button->text(), QStringLiteral("📎 Images / files"));
        QCOMPARE(button->accessibleName(), button->text());
        rig.picker.uploadFiles({rig.write(QStringLiteral("a.png"), 300)});
        // Checked with no event loop in between: uploading() has to be true as soon as
        // uploadFiles() returns, or a second call could slip in.
        QVERIFY(rig.picker.uploading());
        QCOMPARE(button->text(), QStringLiteral("📎 Uploading…"));
        QVERIFY(!button->isEnabled());
        // The button is already off, so the call goes to the picker directly. The batch must be
        // dropped and not queued: b.png is missing from the pending list after the release.
        rig.picker.uploadFiles({rig.write(QStringLiteral("b.png"), 300)});
        QTRY_COMPARE(rig.api.server->requestsTo(uploadPath), 1);
        QCOMPARE(rig.api.server->releaseHeld(), 1);
        QTRY_VERIFY(!rig.picker.uploading());
        QCOMPARE(button->text(), QStringLiteral("📎 Images / files"));
        QCOMPARE(names(rig.picker.pending()), QStringList{"a.png"});

        rig.picker.setUploadsDisabled(true);
        QVERIFY(!button->isEnabled());
        rig.picker.uploadFiles({rig.write(QStringLiteral("c.png"), 300)});
        QVERIFY(!rig.picker.uploading());
        // Gives a request that was sent by mistake 50 ms to reach the server. The count stays at
        // the 1 from a.png.
        QTest::qWait(50);
        QCOMPARE(rig.api.server->requestsTo(uploadPath), 1);
    }

    // A pasted image travels as "image.png" and decodes to the same picture.
    void uploadsAPastedImage() {
        PickerRig rig;
        QVERIFY(rig.api.listening);
        // An opaque format, and PNG is lossless, so the colour can be compared exactly after the
        // round trip.
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        rig.picker.uploadImage(image);
        // Relies on uploadImage() having set uploading() before it returns; otherwise this would
        // pass before anything was sent.
        QTRY_VERIFY(!rig.picker.uploading());
        QCOMPARE(rig.uploadedNames(), QStringList{"image.png"});
        const QByteArray data =
            QByteArray::fromBase64(rig.uploads().first().value(QStringLiteral("data")).toString().toLatin1());
        // Naming the format makes the decoder accept PNG data only, so the content has to match
        // the ending of the name.
        const QImage sent = QImage::fromData(data, "PNG");
        QCOMPARE(sent.size(), image.size());
        QCOMPARE(sent.pixelColor(10, 10), QColor(Qt::darkCyan));
        QCOMPARE(names(rig.picker.pending()), QStringList{"image.png"});
    }

    // The pending files show as a list with a button that empties it, and
    // the owner hears of that.
    void removesPendingFiles() {
        PickerRig rig;
        // Needed because isVisible() is false for any child of a window that is not shown.
        rig.picker.show();
        auto *remove = rig.picker.findChild<QPushButton *>(QStringLiteral("attachmentPickerRemove"));
        QVERIFY(!remove->isVisible());
        rig.picker.setPending({pendingRecord(0), pendingRecord(1)});
        QVERIFY(remove->isVisible());
        QCOMPARE(remove->text(), QStringLiteral("Remove pending files"));
        QCOMPARE(rig.picker.pendingList()->buttons().size(), 2);
        QVERIFY(rig.picker.pendingList()->isVisible());
        // Created after setPending(), so the one signal counted below can only come from the
        // button.
        QSignalSpy changed(&rig.picker, &AttachmentPicker::pendingChanged);
        // click() works synchronously, so the results can be checked without waiting.
        remove->click();
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.first().first().value<AttachmentRecords>().isEmpty());
        QVERIFY(rig.picker.pending().isEmpty());
        QVERIFY(!remove->isVisible());
        QVERIFY(!rig.picker.pendingList()->isVisible());
    }

    void speaksTheInterfaceLanguage_data() {
        // The texts are written out here and not taken from AttachmentText, so a wrong entry in
        // its table is noticed.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooMany");
        QTest::newRow("en") << "en"
                            << "📎 Images / files"
                            << "Maximum 5 files per message";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "📎 图片 / 文件"
                               << "每条消息最多 5 个文件";
        QTest::newRow("zh-TW reads Simplified") << "zh-TW"
                                                << "📎 图片 / 文件"
                                                << "每条消息最多 5 个文件";
        QTest::newRow("ru") << "ru"
                            << "📎 Изображения / файлы"
                            << "Не более 5 файлов в одном сообщении";
        QTest::newRow("ja reads English") << "ja"
                                          << "📎 Images / files"
                                          << "Maximum 5 files per message";
    }
    void speaksTheInterfaceLanguage() {
        QFETCH(QString, language);
        QFETCH(QString, button);
        QFETCH(QString, tooMany);
        PickerRig rig;
        rig.picker.setLanguage(language);
        QCOMPARE(rig.picker.findChild<QPushButton *>(QStringLiteral("attachmentPickerChoose"))->text(),
                 button);
        // The same for all the languages: the list of formats is not translated.
        QCOMPARE(rig.picker.findChild<QLabel *>(QStringLiteral("attachmentPickerNote"))->text(),
                 QStringLiteral(" PNG · JPG · WEBP · PDF · TXT · ≤5 MB"));
        // Five pending files fill a message, so a single further one makes 6 and brings up the
        // alert. It is refused before any upload starts, so the text can be read at once and the
        // server plays no part.
        rig.picker.setPending(
            {pendingRecord(0), pendingRecord(1), pendingRecord(2), pendingRecord(3), pendingRecord(4)});
        rig.picker.uploadFiles({rig.write(QStringLiteral("a.png"), 1)});
        QCOMPARE(rig.picker.errorText(), tooMany);
    }
};

// The picker and its labels are widgets, so the main() made here has to create a QApplication;
// QTEST_MAIN does so when Qt Widgets is in use.
QTEST_MAIN(AttachmentPickerTest)
#include "tst_attachmentpicker.moc"
