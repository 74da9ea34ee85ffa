// Saving an attachment under the name someone else chose: whatever the name
// holds, the file lands inside the chosen folder under a name every file
// system takes, and nothing already there is replaced.

#include "common/Failure.h"
#include "support/FailureOf.h"
#include "ui/support/AttachmentSaver.h"
#include "ui/support/SafeFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;

namespace {

// Repeats a whole string, since the repeating QString constructor takes a single QChar and an
// emoji needs two.
QString repeated(const QString &piece, int times) {
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A file that cannot be opened gives a marker text, so a failed comparison shows the cause instead
// of looking like an empty file.
QByteArray readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

} // namespace

class AttachmentSavingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outsideNamesLandInsideTheFolder_data() {
        // The name as the sender chose it. The next column is what SafeFileName::from makes of it,
        // and the last one is the file name found on disk.
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("safe");
        // Only long names differ: the saver leaves room for the name of its
        // temporary file.
        QTest::addColumn<QString>("saved");
        const QString chinese = QStringLiteral("报");
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("climbs with slashes") << "../../x.pdf"
                                             << "x.pdf"
                                             << "x.pdf";
        QTest::newRow("climbs with backslashes") << "..\\x.pdf"
                                                 << "x.pdf"
                                                 << "x.pdf";
        QTest::newRow("absolute path") << "/etc/passwd"
                                       << "passwd"
                                       << "passwd";
        QTest::newRow("windows path") << "C:\\Users\\x\\report.pdf"
                                      << "report.pdf"
                                      << "report.pdf";
        // Windows reserves device names whatever extension follows, so the underscore goes in
        // front of the whole name, not before the dot.
        QTest::newRow("device with extension") << "CON.txt"
                                               << "_CON.txt"
                                               << "_CON.txt";
        QTest::newRow("device in lower case") << "con"
                                              << "_con"
                                              << "_con";
        QTest::newRow("numbered device") << "lpt9.tar.gz"
                                         << "_lpt9.tar.gz"
                                         << "_lpt9.tar.gz";
        // Only COM1 to COM9 are device names of this form, so a check that looks at the first four
        // characters alone would wrongly change this one.
        QTest::newRow("not a device") << "COM10.txt"
                                      << "COM10.txt"
                                      << "COM10.txt";
        QTest::newRow("device as a prefix only") << "console.txt"
                                                 << "console.txt"
                                                 << "console.txt";
        // The NUL is joined in as a QChar because a plain literal turned into a QString ends at
        // its first NUL, which would leave just "a".
        QTest::newRow("NUL character")
            << QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b.pdf") << "ab.pdf"
            << "ab.pdf";
        QTest::newRow("control characters") << QStringLiteral("a\tb\nc\x7f.txt") << "abc.txt"
                                            << "abc.txt";
        // Reserved characters are dropped and not replaced, so the letters around them close up
        // into "invoice".
        QTest::newRow("reserved characters") << "in<v>o:i\"c|e?*.pdf"
                                             << "invoice.pdf"
                                             << "invoice.pdf";
        QTest::newRow("empty") << ""
                               << "attachment"
                               << "attachment";
        QTest::newRow("dot") << "."
                             << "attachment"
                             << "attachment";
        QTest::newRow("dot dot") << ".."
                                 << "attachment"
                                 << "attachment";
        // Only the part after the last separator counts. Here it is empty, so the name falls back
        // to the same default as an empty one.
        QTest::newRow("only a slash") << "dir/"
                                      << "attachment"
                                      << "attachment";
        QTest::newRow("trailing space") << "a.pdf "
                                        << "a.pdf"
                                        << "a.pdf";
        // Dots and spaces alternate at the end, so stripping first one kind and then the other
        // once would still leave some behind.
        QTest::newRow("trailing dots and spaces") << "report. . ."
                                                  << "report"
                                                  << "report";
        // 300 bytes of three-byte characters: the name is cut to 251 bytes
        // of whole characters (83), then the extension.
        QTest::newRow("300-byte Chinese name") << repeated(chinese, 100) + QStringLiteral(".pdf")
                                               << repeated(chinese, 83) + QStringLiteral(".pdf")
                                               << repeated(chinese, 81) + QStringLiteral(".pdf");
        // Four-byte characters are two UTF-16 units: neither half is kept alone.
        QTest::newRow("long emoji name")
            << repeated(emoji, 75) + QStringLiteral(".txt") << repeated(emoji, 62) + QStringLiteral(".txt")
            << repeated(emoji, 61) + QStringLiteral(".txt");
        // 251 letters and a 4-byte extension are exactly 255 bytes, so the safe name stays whole.
        // The saved one has 244 + 4 = 248 bytes, which keeps 7 bytes free. The same 248 explains
        // the rows above: 244 bytes hold 81 three-byte or 61 four-byte characters.
        QTest::newRow("exactly 255 bytes") << repeated(QStringLiteral("a"), 251) + QStringLiteral(".txt")
                                           << repeated(QStringLiteral("a"), 251) + QStringLiteral(".txt")
                                           << repeated(QStringLiteral("a"), 244) + QStringLiteral(".txt");
        // With no extension to keep, the name itself gets the whole room: 255 bytes as a safe name
        // and 248 on disk.
        QTest::newRow("long name without extension")
            << repeated(QStringLiteral("b"), 300) << repeated(QStringLiteral("b"), 255)
            << repeated(QStringLiteral("b"), 248);
    }

    void outsideNamesLandInsideTheFolder() {
        QFETCH(QString, outside);
        QFETCH(QString, safe);
        QFETCH(QString, saved);
        QCOMPARE(SafeFileName::from(outside), safe);
        // The limit counts UTF-8 bytes, not QString units: 83 Chinese characters and ".pdf" are 87
        // units but 253 bytes.
        QVERIFY(safe.toUtf8().size() <= SafeFileName::maxBytes);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The target is one level below the temporary folder, so a name that climbs out with "../"
        // would leave its file in dir, where the last check of this test looks.
        const QString folder = dir.filePath(QStringLiteral("downloads"));
        QVERIFY(QDir().mkpath(folder));
        // The length is given because the text holds a NUL: 8 bytes before it, the NUL and 6 after
        // it make 15. Without the length the array would end at the NUL and the test could not
        // tell whether binary content survives.
        const QByteArray bytes("%PDF-1.7\0binary", 15);
        const QString path = AttachmentSaver(folder).save(outside, bytes);
        const QFileInfo written(path);
        // Both sides are canonical because the temporary folder may itself be reached through a
        // link. For a file that does not exist canonicalPath() is empty, so this also proves that
        // the file is there.
        QCOMPARE(written.canonicalPath(), QFileInfo(folder).canonicalFilePath());
        QCOMPARE(written.fileName(), saved);
        QCOMPARE(readAll(path), bytes);
        // Nothing else appeared, in the folder or beside it.
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{saved});
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("downloads")});
    }

    void takenNamesAreNumberedAndKept_data() {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::newRow("with extension") << "name.pdf"
                                        << "name (2).pdf"
                                        << "name (3).pdf";
        QTest::newRow("without extension") << "README"
                                           << "README (2)"
                                           << "README (3)";
        // Cut first to 244 characters, then to 240 to make room for the number.
        QTest::newRow("at the length limit") << QString(251, QLatin1Char('n')) + QStringLiteral(".pdf")
                                             << QString(240, QLatin1Char('n')) + QStringLiteral(" (2).pdf")
                                             << QString(240, QLatin1Char('n')) + QStringLiteral(" (3).pdf");
    }

    void takenNamesAreNumberedAndKept() {
        QFETCH(QString, outside);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // One saver takes all three saves of the same name, so each later one meets the files left
        // by those before it.
        const AttachmentSaver saver(dir.path());
        const QString first = saver.save(outside, "first");
        const QString secondPath = saver.save(outside, "second");
        const QString thirdPath = saver.save(outside, "third");
        QCOMPARE(QFileInfo(secondPath).fileName(), second);
        QCOMPARE(QFileInfo(thirdPath).fileName(), third);
        // The number has to fit inside the limit. In the longest row 240 letters, " (2)" and
        // ".pdf" make 248 bytes, where adding the number to the uncut name would give 252.
        QVERIFY(second.toUtf8().size() <= AttachmentSaver::maxNameBytes);
        // The first file is read only after all three saves, so a later save that wrote over it
        // would show here.
        QCOMPARE(readAll(first), QByteArray("first"));
        QCOMPARE(readAll(secondPath), QByteArray("second"));
        QCOMPARE(readAll(thirdPath), QByteArray("third"));
    }

    void aFileTheCustomerAlreadyHasIsKept() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // This file was not written by the saver, so the name has to be found taken by looking at
        // the folder, not by remembering earlier saves.
        QFile existing(dir.filePath(QStringLiteral("invoice.pdf")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
        existing.close();
        // The sender's name turns into "invoice.pdf" only once its path is removed. The check for
        // a taken name therefore has to use the cleaned name, and the first number given is 2.
        const QString path = AttachmentSaver(dir.path()).save(QStringLiteral("../invoice.pdf"), "theirs");
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("invoice (2).pdf"));
        QCOMPARE(readAll(existing.fileName()), QByteArray("mine"));
        QCOMPARE(readAll(path), QByteArray("theirs"));
    }

    // Runs as any user, root included: a folder that is a file, or lies
    // under one, can never be written.
    void anUnwritableFolderFailsCleanly_data() {
        QTest::addColumn<QString>("folder");
        // The first row puts a file where the folder should be. In the second the folder is
        // missing and cannot be created either, because its parent is a file.
        QTest::newRow("the folder is a file") << "blocker";
        QTest::newRow("the folder lies under a file") << "blocker/downloads";
    }

    void anUnwritableFolderFailsCleanly() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("kept");
        blocker.close();
        // The saver is built outside failureOf, so the failure has to come from save() and not
        // from the constructor.
        const AttachmentSaver saver(dir.filePath(folder));
        QCOMPARE(test::failureOf([&] { saver.save(QStringLiteral("x.pdf"), "bytes"); }),
                 std::optional<QString>(AttachmentSaver::saveFailed));
        QCOMPARE(readAll(blocker.fileName()), QByteArray("kept"));
        // The file in the way is still the only entry, so the failed save left no temporary file
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{QStringLiteral("blocker")});
    }
};

QTEST_GUILESS_MAIN(AttachmentSavingTest)
#include "tst_attachmentsaving.moc"
