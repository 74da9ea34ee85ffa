/*
 * Drives a DraftStore over a fresh temporary folder and checks both sides of it: the records it
 * hands back and the JSON files it leaves on disk, whose paths are worked out here independently.
 * A test writes through the store, then flushes, waits or restarts it. A restart swaps in a new
 * store over the same folder, so what is read afterwards can only have come from the files. Tests
 * pick the write ceiling to suit: a minute when a timed write would spoil the check, a fraction of
 * a second when the timed write is what they wait for. The last test puts DraftBinding objects
 * over the store and follows them through key changes and the store's end.
 */
#include "ui/composer/DraftBinding.h"
#include "ui/composer/DraftStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quolm::ui;
using namespace std::chrono_literals;

namespace {

// The ids contain colons, the same character that separates the parts of a storage key, so the
// fixtures themselves depend on the escaping that storageKey() checks. Most tests act on alice;
// bob is there to show that another account is left alone.
const QString alice = QStringLiteral("website:12");
const QString bob = QStringLiteral("website:34");
const QString team = QStringLiteral("order:7:team");
const QString support = QStringLiteral("order:7:support");

// Hashes the UTF-8 bytes and returns 64 lowercase hex digits. Changing the encoding or the letter
// case would make the expected paths miss the store's files.
QString sha256(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Where a draft's file lies, worked out here from the naming rule rather
// than asked of the store.
QString accountFolder(const QString &root, const QString &account) {
    return root + QLatin1Char('/') + sha256(account);
}

// The folder hashes the bare account id, while the file name hashes the whole storage key, account
// included. Both ids must be non-empty, since storageKey() gives no value otherwise and there
// would be nothing to hash.
QString draftPath(const QString &root, const QString &account, const QString &conversation) {
    return accountFolder(root, account) + QLatin1Char('/') +
           sha256(DraftStore::storageKey(account, conversation).value()) + QStringLiteral(".json");
}

// A missing, unreadable or empty file all give an empty array. A test that compares two results
// must therefore rule out empty first if the file is supposed to exist, as storedValue() does for
// the sibling.
QByteArray fileContent(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a file can be planted before the store has made the
// account's folder. A failed mkpath is not checked on its own because the open then fails and
// gives false.
bool writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// The text a draft's file holds, or a null string when there is no usable file.
QString textOnDisk(const QString &path) {
    // Content that does not parse gives a null document, whose object() is empty, so missing,
    // damaged and non-object files all end in the null string below.
    const QJsonObject object = QJsonDocument::fromJson(fileContent(path)).object();
    return object.contains(QLatin1String("text")) ? object.value(QLatin1String("text")).toString()
                                                  : QString();
}

} // namespace

// QtTest runs each private slot as a test, apart from init, cleanup and the _data slots, which
// fill the rows for the test of the same name. init and cleanup run around each row, so rows share
// no files or revisions.
class TestDraftStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void storageKey_data();
    void storageKey();
    void fileIsNamedByHashesAndHoldsItsKey();
    void storedValue_data();
    void storedValue();
    void writeAndAcknowledgeRevisions();
    void withoutAKeyNothingIsStored();
    void typingDuringASendKeepsTheNewText();
    void migrate_data();
    void migrate();
    void clearAccountSparesOthersAndNoLateWriteUndoesIt();
    void hideAccountWritesThenReadsFromDisk();
    void writeCeilingIsNotPostponedByTyping();
    void refusedWriteKeepsTheDraftAndALaterChangeLandsIt();
    void draftSurvivesARestart();
    void listenersHearEveryChangeAndMayLeaveAfterTheStore();
    void bindingFollowsTheStoreAndItsKeys();

private:
    // Declared before the store so that, with members destroyed in reverse order, the store still
    // has its folder when it goes and writes what is pending.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DraftStore> m_store;

    QString root() const { return m_dir->path(); }
    // The old store is destroyed before the new one is built. Assigning the new one directly would
    // construct it first, and it could read the folder before the old store's last writes got
    // there.
    void restart() {
        m_store.reset();
        m_store = std::make_unique<DraftStore>(root());
    }
};

// If the folder cannot be made, QVERIFY leaves before the store exists and QtTest skips the test
// itself, so tests may use m_store without checking it.
void TestDraftStore::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = std::make_unique<DraftStore>(root());
}

// The store goes first because its destruction may still write into the folder, which
// QTemporaryDir then removes with its contents. Tests that already dropped the store are fine:
// resetting an empty pointer does nothing.
void TestDraftStore::cleanup() {
    m_store.reset();
    m_dir.reset();
}

void TestDraftStore::storageKey_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<QString>("expected");
    // Colons inside an id become %3A, so plain colons only separate parts. Unescaped, account
    // "a:b" with conversation "c" and account "a" with conversation "b:c" would both end in
    // "a:b:c" and share a draft.
    QTest::newRow("order conversation")
        << alice << team << "quolm-gaming:chat-draft:v2:website%3A12:order%3A7%3Ateam";
    QTest::newRow("pre-sales before it exists") << alice << "presales:new"
                                                << "quolm-gaming:chat-draft:v2:website%3A12:presales%3Anew";
    // encodeURIComponent leaves - _ . ! ~ * ' ( ) alone and encodes the rest
    // as UTF-8.
    QTest::newRow("marks, spaces and non-ASCII")
        << "a b/c?d&e=f#g" << QStringLiteral("-_.!~*'()é😀%")
        << "quolm-gaming:chat-draft:v2:a%20b%2Fc%3Fd%26e%3Df%23g:-_.!~*'()%C3%A9%F0%9F%98%80%25";
    // A null expected string means that no key may come back. It has to be QString() and not "",
    // because the test tells the two apart with isNull().
    QTest::newRow("no account") << "" << team << QString();
    QTest::newRow("no conversation") << alice << "" << QString();
}

void TestDraftStore::storageKey() {
    QFETCH(QString, account);
    QFETCH(QString, conversation);
    QFETCH(QString, expected);
    const auto key = DraftStore::storageKey(account, conversation);
    QCOMPARE(key.has_value(), !expected.isNull());
    if (key)
        QCOMPARE(*key, expected);
}

void TestDraftStore::fileIsNamedByHashesAndHoldsItsKey() {
    m_store->write(alice, team, QStringLiteral("hello"));
    m_store->flush();
    const QString path = draftPath(root(), alice, team);
    QVERIFY2(QFile::exists(path), qPrintable(path));
    // Nothing the server handed out (the account or order id) names a file
    // or folder.
    const QStringList everything = QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The exact list also rules out stray files beside the account's folder.
    QCOMPARE(everything, QStringList{sha256(alice)});
    const QJsonObject object = QJsonDocument::fromJson(fileContent(path)).object();
    QCOMPARE(object.value(QLatin1String("key")).toString(), DraftStore::storageKey(alice, team).value());
    QCOMPARE(object.value(QLatin1String("text")).toString(), QStringLiteral("hello"));
    // toInteger() falls back to 0 for anything but a whole JSON number, so this also fails if the
    // revision were saved as a string.
    QCOMPARE(object.value(QLatin1String("revision")).toInteger(), 1);
}

// Rows expecting an empty text and revision 0 are the rejected ones: that pair equals the default
// record, the same answer as for a draft that was never written. Each damaged field is paired with
// otherwise good ones, so a row fails for one reason.
void TestDraftStore::storedValue_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("revision");
    // %KEY% stands for the draft's own storage key.
    const QByteArray valid = R"({"key":"%KEY%","text":"hi","revision":3})";
    QTest::newRow("valid") << valid << "hi" << qint64(3);
    // 9007199254740991 is 2^53 - 1. Up to there a double, the usual carrier of JSON numbers, holds
    // each whole number distinctly; from 2^53 on, neighbours such as 2^53 and 2^53 + 1 collapse
    // into one, and two revisions could look equal.
    QTest::newRow("largest safe revision")
        << QByteArray(R"({"key":"%KEY%","text":"hi","revision":9007199254740991})") << "hi"
        << qint64(9007199254740991);
    // Zero is a legal stored revision: the text must survive, unlike in the rejected rows with the
    // same revision.
    QTest::newRow("revision zero") << QByteArray(R"({"key":"%KEY%","text":"hi","revision":0})") << "hi"
                                   << qint64(0);
    QTest::newRow("negative revision")
        << QByteArray(R"({"key":"%KEY%","text":"hi","revision":-1})") << "" << qint64(0);
    QTest::newRow("fractional revision")
        << QByteArray(R"({"key":"%KEY%","text":"hi","revision":1.5})") << "" << qint64(0);
    QTest::newRow("revision 2^53") << QByteArray(R"({"key":"%KEY%","text":"hi","revision":9007199254740992})")
                                   << "" << qint64(0);
    QTest::newRow("string revision") << QByteArray(R"({"key":"%KEY%","text":"hi","revision":"3"})") << ""
                                     << qint64(0);
    QTest::newRow("missing revision") << QByteArray(R"({"key":"%KEY%","text":"hi"})") << "" << qint64(0);
    QTest::newRow("non-string text") << QByteArray(R"({"key":"%KEY%","text":5,"revision":3})") << ""
                                     << qint64(0);
    QTest::newRow("missing text") << QByteArray(R"({"key":"%KEY%","revision":3})") << "" << qint64(0);
    // Half of the 40 bytes leaves {"key":"%KEY%","text, cut off inside a field name. The key is
    // still filled in later, so the file breaks off after a correct key.
    QTest::newRow("truncated file") << valid.left(valid.size() / 2) << "" << qint64(0);
    QTest::newRow("empty file") << QByteArray() << "" << qint64(0);
    QTest::newRow("not JSON") << QByteArray("hi, revision 3") << "" << qint64(0);
    QTest::newRow("an array") << QByteArray(R"([{"key":"%KEY%","text":"hi","revision":3}])") << ""
                              << qint64(0);
    // Well formed in all respects, but its key names order 9 instead of the conversation whose
    // file it lies in. Only comparing the stored key with the requested one can reject it.
    QTest::newRow("a foreign key")
        << QByteArray(R"({"key":"quolm-gaming:chat-draft:v2:website%3A12:order%3A9%3Ateam","text":"hi",)"
                      R"("revision":3})")
        << "" << qint64(0);
    QTest::newRow("no key") << QByteArray(R"({"text":"hi","revision":3})") << "" << qint64(0);
    // A null content stands for a folder where the file should be.
    QTest::newRow("unreadable") << QByteArray() << "" << qint64(-1);
}

// A damaged or foreign file is no draft, and costs no other draft.
void TestDraftStore::storedValue() {
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(qint64, revision);
    // The sibling lies in the same account folder as the damaged file, which is where a careless
    // cleanup or rewrite would hit it.
    m_store->write(alice, team, QStringLiteral("sibling"));
    m_store->flush();
    const QByteArray sibling = fileContent(draftPath(root(), alice, team));
    QVERIFY(!sibling.isEmpty());

    const QString path = draftPath(root(), alice, support);
    // A negative revision is the row's marker for the folder case, not an expected value. It is
    // set to 0 afterwards because the record to expect is the empty one.
    if (revision < 0) {
        QVERIFY(QDir().mkpath(path));
        revision = 0;
    } else {
        const QByteArray key = DraftStore::storageKey(alice, support).value().toUtf8();
        QVERIFY(writeFile(path, QByteArray(content).replace("%KEY%", key)));
    }

    // The current store already holds the sibling in memory; a new one has to read both drafts
    // from their files.
    restart();
    QCOMPARE(m_store->read(alice, support), (DraftRecord{text, revision}));
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("sibling"), 1}));
    QCOMPARE(fileContent(draftPath(root(), alice, team)), sibling);
    // The read is cached: the file changing under it makes no difference.
    QVERIFY(writeFile(draftPath(root(), alice, team), "{}"));
    // "{}" has no key and would be rejected if it were read now, so getting the old text back
    // shows the answer came from memory.
    QCOMPARE(m_store->read(alice, team).text, QStringLiteral("sibling"));
}

void TestDraftStore::writeAndAcknowledgeRevisions() {
    QCOMPARE(m_store->read(alice, team), DraftRecord{});
    QCOMPARE(m_store->write(alice, team, QStringLiteral("h")), (DraftRecord{QStringLiteral("h"), 1}));
    QCOMPARE(m_store->write(alice, team, QStringLiteral("hi")), (DraftRecord{QStringLiteral("hi"), 2}));
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("hi"), 2}));
    m_store->flush();
    QCOMPARE(textOnDisk(draftPath(root(), alice, team)), QStringLiteral("hi"));

    QSignalSpy changed(m_store.get(), &DraftStore::changed);
    // Revision 1 is stale because the second write made it 2. The refusal must change nothing and
    // signal nothing.
    QVERIFY(!m_store->acknowledge(alice, team, 1));
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("hi"), 2}));
    QCOMPARE(changed.size(), 0);

    // The acknowledged draft leaves the disk at once, not a ceiling later.
    QVERIFY(m_store->acknowledge(alice, team, 2));
    // Clearing uses up a revision too: 2 becomes 3, and the next write gets 4. If counting began
    // again at 1, a late acknowledgement of an old revision could match new text and wipe it.
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QString(), 3}));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!QFile::exists(draftPath(root(), alice, team)));
    QCOMPARE(m_store->write(alice, team, QStringLiteral("next")), (DraftRecord{QStringLiteral("next"), 4}));
}

void TestDraftStore::withoutAKeyNothingIsStored() {
    QSignalSpy changed(m_store.get(), &DraftStore::changed);
    QCOMPARE(m_store->write(QString(), team, QStringLiteral("lost")), DraftRecord{});
    QCOMPARE(m_store->write(alice, QString(), QStringLiteral("lost")), DraftRecord{});
    // Revision 0 is what an empty record carries, so comparing revisions alone would let this
    // pass; the missing key has to decide.
    QVERIFY(!m_store->acknowledge(QString(), team, 0));
    QVERIFY(!m_store->migrate(alice, QString(), team));
    // With nothing accepted, even a forced write must not leave an empty account folder behind.
    m_store->flush();
    QCOMPARE(changed.size(), 0);
    QVERIFY(QDir(root()).isEmpty());
}

// Sending reads the draft, sends its text and acknowledges the revision it
// read; what the customer typed meanwhile must stay, once, as the draft.
void TestDraftStore::typingDuringASendKeepsTheNewText() {
    m_store->write(alice, team, QStringLiteral("hello"));
    const DraftRecord sent = m_store->read(alice, team);
    m_store->write(alice, team, QStringLiteral("hello again"));
    // The sent record has revision 1 and the later typing made it 2, so the acknowledgement misses
    // and the new text stays.
    QVERIFY(!m_store->acknowledge(alice, team, sent.revision));
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("hello again"), 2}));
    restart();
    QCOMPARE(m_store->read(alice, team).text, QStringLiteral("hello again"));

    // The next send of that text clears it.
    const DraftRecord second = m_store->read(alice, team);
    // This revision was read from the file after the restart, so acknowledging works only if the
    // stored number is the one the new store compares with.
    QVERIFY(m_store->acknowledge(alice, team, second.revision));
    QCOMPARE(m_store->read(alice, team).text, QString());
}

void TestDraftStore::migrate_data() {
    // The moved column is both the expected return value and the switch between the two halves of
    // the test. The empty-draft row leaves the target empty as well, so only the empty source can
    // be the reason for refusing.
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<QString>("targetText");
    QTest::addColumn<bool>("sameKey");
    QTest::addColumn<bool>("moved");
    QTest::newRow("onto an empty conversation") << "draft"
                                                << "" << false << true;
    QTest::newRow("onto a conversation with text") << "draft"
                                                   << "theirs" << false << false;
    QTest::newRow("from an empty draft") << ""
                                         << "" << false << false;
    QTest::newRow("onto itself") << "draft"
                                 << "" << true << false;
}

void TestDraftStore::migrate() {
    QFETCH(QString, sourceText);
    QFETCH(QString, targetText);
    QFETCH(bool, sameKey);
    QFETCH(bool, moved);
    const QString from = QStringLiteral("presales:new");
    const QString to = sameKey ? from : QStringLiteral("presales:c-81");
    // Revisions of their own: a move copies the source's.
    for (int i = 0; i < 3; ++i)
        m_store->write(alice, from, sourceText);
    // With the same key, writing the target would overwrite the source, so that row skips it.
    if (!sameKey && !targetText.isEmpty())
        m_store->write(alice, to, targetText);
    // Both drafts must be on disk before the snapshots; otherwise a timed write could change the
    // files and look like an effect of migrate().
    m_store->flush();
    const DraftRecord source = m_store->read(alice, from);
    const DraftRecord target = m_store->read(alice, to);
    const QByteArray sourceFile = fileContent(draftPath(root(), alice, from));
    const QByteArray targetFile = fileContent(draftPath(root(), alice, to));

    QSignalSpy changed(m_store.get(), &DraftStore::changed);
    QCOMPARE(m_store->migrate(alice, from, to), moved);
    // A refused move leaves records, files and listeners untouched. A draft without a file
    // compares empty with empty, which also shows that none was created.
    if (!moved) {
        QCOMPARE(m_store->read(alice, from), source);
        QCOMPARE(m_store->read(alice, to), target);
        QCOMPARE(fileContent(draftPath(root(), alice, from)), sourceFile);
        QCOMPARE(fileContent(draftPath(root(), alice, to)), targetFile);
        QCOMPARE(changed.size(), 0);
        return;
    }
    // Two records change, but listeners are told once.
    QCOMPARE(changed.size(), 1);
    // Three writes brought the source to revision 3. The target takes over that 3 instead of
    // starting at 1, and emptying the source moves it on to 4.
    QCOMPARE(m_store->read(alice, to), (DraftRecord{QStringLiteral("draft"), 3}));
    QCOMPARE(m_store->read(alice, from), (DraftRecord{QString(), 4}));
    // On disk at once.
    QCOMPARE(textOnDisk(draftPath(root(), alice, to)), QStringLiteral("draft"));
    QVERIFY(!QFile::exists(draftPath(root(), alice, from)));
}

void TestDraftStore::clearAccountSparesOthersAndNoLateWriteUndoesIt() {
    m_store->setWriteCeiling(100ms);
    m_store->write(alice, team, QStringLiteral("on disk"));
    m_store->write(bob, team, QStringLiteral("bob's"));
    m_store->flush();
    // Left behind by a write a crash interrupted.
    QVERIFY(writeFile(accountFolder(root(), alice) + QStringLiteral("/leftover.json.a1B2c3"), "{"));
    // Still waiting for the ceiling.
    m_store->write(alice, support, QStringLiteral("pending"));
    // Now one pending change has no file yet and the other has an older version on disk; clearing
    // must drop both changes as well as the file.
    m_store->write(alice, team, QStringLiteral("on disk, edited"));

    QSignalSpy changed(m_store.get(), &DraftStore::changed);
    m_store->clearAccount(alice);
    // One signal covers the whole account, although two drafts went.
    QCOMPARE(changed.size(), 1);
    // Unlike an acknowledged draft, which keeps counting, a cleared one is back at revision 0.
    QCOMPARE(m_store->read(alice, team), DraftRecord{});
    QCOMPARE(m_store->read(alice, support), DraftRecord{});
    QVERIFY(!QFileInfo::exists(accountFolder(root(), alice)));

    // Three ceilings long, so a write scheduled before the clearing would have happened by now and
    // brought the folder back.
    QTest::qWait(300);
    QVERIFY(!QFileInfo::exists(accountFolder(root(), alice)));
    // Destroying the store writes pending changes, the other way a cleared draft could return.
    restart();
    QCOMPARE(m_store->read(alice, team), DraftRecord{});
    QCOMPARE(m_store->read(alice, support), DraftRecord{});
    QCOMPARE(m_store->read(bob, team).text, QStringLiteral("bob's"));
}

void TestDraftStore::hideAccountWritesThenReadsFromDisk() {
    // The timer cannot fire within the test, so a file that appears was written by hideAccount().
    m_store->setWriteCeiling(60s);
    m_store->write(alice, team, QStringLiteral("typed"));
    m_store->write(alice, team, QStringLiteral("typed before expiry"));
    m_store->write(bob, team, QStringLiteral("bob's, pending"));
    QVERIFY(!QFile::exists(draftPath(root(), alice, team)));

    QSignalSpy changed(m_store.get(), &DraftStore::changed);
    m_store->hideAccount(alice);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(textOnDisk(draftPath(root(), alice, team)), QStringLiteral("typed before expiry"));
    // Only that account's changes were written.
    QVERIFY(!QFile::exists(draftPath(root(), bob, team)));

    // The cache no longer holds it: the next read is the file's.
    const QByteArray key = DraftStore::storageKey(alice, team).value().toUtf8();
    QVERIFY(writeFile(draftPath(root(), alice, team),
                      R"({"key":")" + key + R"(","text":"from disk","revision":7})"));
    // Memory held revision 2 with other text, so revision 7 can only come from the file just
    // planted.
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("from disk"), 7}));
    // No file exists for this draft, so it must still be in memory: hiding one account does not
    // empty the cache of another.
    QCOMPARE(m_store->read(bob, team).text, QStringLiteral("bob's, pending"));
}

// Typing that goes on does not hold the write back: the file appears about a
// ceiling after the first change, long before typing stops.
void TestDraftStore::writeCeilingIsNotPostponedByTyping() {
    m_store->setWriteCeiling(200ms);
    const QString path = draftPath(root(), alice, team);
    QElapsedTimer typing;
    typing.start();
    QString text;
    QString writtenWhileTyping;
    // Changes come about 50 ms apart against a ceiling of 200 ms. A timer restarted by each change
    // would not run out until the loop ends at 900 ms, and nothing would be seen on disk.
    for (int i = 0; typing.elapsed() < 900; ++i) {
        text += QChar(u'a' + i % 26);
        m_store->write(alice, team, text);
        QTest::qWait(50);
        // Only the first usable snapshot is kept. If the file could not be read as a draft, the
        // string stays null and the next round tries again.
        if (writtenWhileTyping.isNull() && QFile::exists(path))
            writtenWhileTyping = textOnDisk(path);
    }
    QVERIFY2(!writtenWhileTyping.isNull(), "nothing was written while typing went on");
    // The text only grows at its end, so whatever was written midway must be a prefix of the final
    // text, and a shorter one.
    QVERIFY(text.startsWith(writtenWhileTyping));
    QVERIFY(writtenWhileTyping.size() < text.size());
    // No flush here: the last change has to land through the timer alone.
    QTRY_COMPARE_WITH_TIMEOUT(textOnDisk(path), text, 2000);
}

// A folder the disk will not write (a regular file stands where the
// account's folder goes: that fails for root too) leaves the draft in memory,
// and the next change once the folder can be written lands it.
void TestDraftStore::refusedWriteKeepsTheDraftAndALaterChangeLandsIt() {
    m_store->setWriteCeiling(50ms);
    const QString folder = accountFolder(root(), alice);
    QVERIFY(writeFile(folder, "in the way"));

    m_store->write(alice, team, QStringLiteral("kept in memory"));
    m_store->flush();
    // Three ceilings pass, so the timed attempt has its chance to fail as well as the forced one.
    QTest::qWait(150);
    // The failed write costs neither the text nor the revision.
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("kept in memory"), 1}));
    QCOMPARE(fileContent(folder), QByteArray("in the way"));

    QVERIFY(QFile::remove(folder));
    // A change to a different conversation, so the team draft lands only if the store still counts
    // it as unwritten after the failure.
    m_store->write(alice, support, QStringLiteral("the next change"));
    QTRY_COMPARE(textOnDisk(draftPath(root(), alice, support)), QStringLiteral("the next change"));
    // Checked without further waiting: the older draft must be on disk by the time the new one is
    // seen there.
    QCOMPARE(textOnDisk(draftPath(root(), alice, team)), QStringLiteral("kept in memory"));
    restart();
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("kept in memory"), 1}));
}

// A clean exit writes what waits for the ceiling.
void TestDraftStore::draftSurvivesARestart() {
    m_store->setWriteCeiling(60s);
    m_store->write(alice, team, QStringLiteral("team draft"));
    m_store->write(alice, support, QStringLiteral("support draft"));
    m_store->write(alice, support, QStringLiteral("support draft, edited"));
    restart();
    QCOMPARE(m_store->read(alice, team), (DraftRecord{QStringLiteral("team draft"), 1}));
    // Both writes count towards the revision, though only the last text reaches the disk.
    QCOMPARE(m_store->read(alice, support), (DraftRecord{QStringLiteral("support draft, edited"), 2}));
    QCOMPARE(m_store->read(bob, team), DraftRecord{});
}

void TestDraftStore::listenersHearEveryChangeAndMayLeaveAfterTheStore() {
    QStringList heard;
    // Reading the store inside the callback shows that the change is already in place when
    // listeners are called.
    auto first = m_store->subscribe([&] { heard << QStringLiteral("1:") + m_store->read(alice, team).text; });
    // Declared ahead of the subscription because the callback refers to the handle that
    // subscribe() returns.
    DraftStore::Unsubscribe second;
    second = m_store->subscribe([&] {
        heard << QStringLiteral("2");
        // Leaving while being told is fine.
        second();
    });
    m_store->write(alice, team, QStringLiteral("a"));
    m_store->write(alice, team, QStringLiteral("ab"));
    // Listeners are called in the order they subscribed, and the second one is gone after its
    // first call without disturbing the first.
    QCOMPARE(heard, (QStringList{"1:a", "2", "1:ab"}));

    m_store->acknowledge(alice, team, 2);
    m_store->write(alice, support, QStringLiteral("x"));
    m_store->migrate(alice, support, team);
    m_store->clearAccount(alice);
    // Three entries so far, plus one each for the acknowledgement, the write, the move and the
    // clearing. The move succeeds because the acknowledgement had emptied its target.
    QCOMPARE(heard.size(), 7);
    first();
    m_store->write(alice, team, QStringLiteral("unheard"));
    QCOMPARE(heard.size(), 7);

    auto late = m_store->subscribe([] {});
    // Both handles are called after this, one of them for the second time, so a handle must not
    // depend on the store still being alive.
    m_store.reset();
    late();
    first();
}

void TestDraftStore::bindingFollowsTheStoreAndItsKeys() {
    DraftBinding binding(*m_store, alice, team);
    DraftBinding other(*m_store, alice, support);
    QSignalSpy changed(&binding, &DraftBinding::changed);
    QSignalSpy otherChanged(&other, &DraftBinding::changed);

    QCOMPARE(binding.setText(QStringLiteral("team text")), (DraftRecord{QStringLiteral("team text"), 1}));
    QCOMPARE(changed.size(), 1);
    // Every bound view re-reads on every change.
    QCOMPARE(otherChanged.size(), 1);
    QCOMPARE(other.text(), QString());
    m_store->write(alice, support, QStringLiteral("support text"));
    QCOMPARE(other.text(), QStringLiteral("support text"));
    QCOMPARE(changed.size(), 2);

    // New keys count as a change of content, so the view is told once; setting the same keys again
    // tells it nothing.
    binding.setKeys(alice, support);
    QCOMPARE(changed.size(), 3);
    QCOMPARE(binding.record(), (DraftRecord{QStringLiteral("support text"), 1}));
    binding.setKeys(alice, support);
    QCOMPARE(changed.size(), 3);
    binding.setKeys(bob, support);
    QCOMPARE(binding.text(), QString());
    binding.setKeys(QString(), support);
    QCOMPARE(binding.setText(QStringLiteral("no account")), DraftRecord{});

    // The bindings outlive the store here. They must answer with empty records instead of reaching
    // for it.
    m_store.reset();
    QCOMPARE(other.record(), DraftRecord{});
    QCOMPARE(other.setText(QStringLiteral("gone")), DraftRecord{});
}

// Runs the tests under a QCoreApplication: the timed writes and qWait() need an event loop, but no
// display.
QTEST_GUILESS_MAIN(TestDraftStore)
#include "tst_draftstore.moc"
