/*
 * Drives the chat message list model from outside and checks two things: which rows its signals
 * name, and what its roles return. A test fills the model with setMessages, attaches signal spies,
 * performs the action under test, and compares the recorded row ranges as short strings such as
 * "0-2". Reloads must show up as small removals, insertions and changes, never as a model reset,
 * so that persistent indexes keep following their messages. Translations, language and model come
 * from one shared rig, built anew for each test row. The expected clock times hold only because
 * main sets the time zone before anything else runs.
 */
#include "MessageHistoryRig.h"
#include "ui/chat/MessageListModel.h"
#include "ui/chat/MessageTranslations.h"

#include <QApplication>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

using namespace quolm;
using namespace quolm::ui;
using Rig = test::MessageHistoryRig;

namespace {

// "id=text" entries; a third part after another "=" is the sender's name.
QList<OrderMessage> parse(const QStringList &entries) {
    // An entry needs at least one "=", since parts.at(1) is read unchecked, and neither the id nor
    // the text may contain one. "3=c=Leo" gives id 3, text c, sender Leo; "3=c" falls back to the
    // sender Mia. The role is the same for all entries, so two lists built here differ only in id,
    // text or name.
    QList<OrderMessage> messages;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('='));
        messages.append(Rig::message(parts.at(0), parts.at(1), QStringLiteral("booster"),
                                     parts.value(2, QStringLiteral("Mia"))));
    }
    return messages;
}

// Each signal as "first-last", in the order they came.
QString ranges(const QSignalSpy &spy) {
    // Handles two signal shapes. dataChanged carries the top-left and bottom-right index as its
    // first two arguments, while rowsInserted and rowsRemoved carry the parent, then the first and
    // last row as numbers. Two separate signals give "1-1,2-2", one signal over both rows gives
    // "1-2", so the string also shows how changes were grouped.
    QStringList all;
    for (const QList<QVariant> &signal : spy) {
        // The validity check is what tells the shapes apart: the parent of a flat list's rows is a
        // QModelIndex too, but an invalid one, so row signals fall through to the integer branch.
        if (signal.at(0).canConvert<QModelIndex>() && signal.at(0).value<QModelIndex>().isValid())
            all.append(QStringLiteral("%1-%2")
                           .arg(signal.at(0).value<QModelIndex>().row())
                           .arg(signal.at(1).value<QModelIndex>().row()));
        else
            all.append(QStringLiteral("%1-%2").arg(signal.at(1).toInt()).arg(signal.at(2).toInt()));
    }
    return all.join(QLatin1Char(','));
}

} // namespace

// QtTest runs the private slots as tests. A slot ending in _data only fills the table for the slot
// of the same name without the suffix, which then runs once per table row, so the two names must
// stay in step. init and cleanup run around each of those runs, which keeps one row's messages,
// account key and language out of the next.
class TestMessageListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void reload_data();
    void reload();
    void rolesOfOneMessage_data();
    void rolesOfOneMessage();
    void translateButton_data();
    void translateButton();
    void translationsSignalTheirRows();
    void newAccountMakesNewIdentities();
    void languageChangesEveryRow();
    void clearRemovesEveryRow();
    void attachmentsReachTheRoleAndTheRowText_data();
    void attachmentsReachTheRoleAndTheRowText();
    void attachmentsChangeTheirRow();
    void senderTexts_data();
    void senderTexts();

private:
    // Lives from init to cleanup; the tests take references and pointers into it and must not keep
    // them beyond their own run.
    std::unique_ptr<Rig> m_rig;
};

// A failed QVERIFY here makes QtTest skip the test function for that row, so no test runs against
// a rig that is not listening.
void TestMessageListModel::init() {
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->listening);
}

// Destroys the rig before the next init. Without this, make_unique would build the new rig while
// the old one was still alive, because the assignment releases the old object only afterwards.
void TestMessageListModel::cleanup() {
    m_rig.reset();
}

// The three signal columns hold strings as made by ranges(), with an empty string for no signal at
// all. Row numbers are those in force when the signal is sent: for "all replaced", rows 0-2 go
// first and the new ones then arrive as 0-1 in the emptied list.
void TestMessageListModel::reload_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("changed");
    // A row followed through the reload: the id and where it is afterwards
    // (-1: gone).
    QTest::addColumn<QString>("followed");
    // Checked only when an id is given in "followed"; the first load has no earlier row to follow,
    // so its -1 is a mere filler.
    QTest::addColumn<int>("followedRow");

    const QStringList three{"1=a", "2=b", "3=c"};
    QTest::newRow("first load") << QStringList{} << three << ""
                                << "0-2"
                                << ""
                                << "" << -1;
    // Two new neighbours must come as one insertion, "3-4", not as "3-3,4-4".
    QTest::newRow("appended at the end") << three << QStringList{"1=a", "2=b", "3=c", "4=d", "5=e"} << ""
                                         << "3-4"
                                         << ""
                                         << "3" << 2;
    // Reloading identical messages must be silent: no signal of any kind, and id 2 stays at row 1.
    QTest::newRow("the same list") << three << three << ""
                                   << ""
                                   << ""
                                   << "2" << 1;
    // The id decides whether a row is the same message. Id 2 with new text is therefore a change
    // of row 1, not a removal followed by an insertion.
    QTest::newRow("changed text of one") << three << QStringList{"1=a", "2=B", "3=c"} << ""
                                         << ""
                                         << "1-1"
                                         << "3" << 2;
    // The sender's name counts as content too: id and text of row 2 are equal in both lists, and
    // still the row must be announced as changed.
    QTest::newRow("renamed sender of one") << three << QStringList{"1=a", "2=b", "3=c=Leo"} << ""
                                           << ""
                                           << "2-2"
                                           << "3" << 2;
    // Id 3 moves from row 2 to row 1 only because row 1 was removed above it; its own content is
    // untouched, so no change is expected for it.
    QTest::newRow("one removed in the middle") << three << QStringList{"1=a", "3=c"} << "1-1"
                                               << ""
                                               << ""
                                               << "3" << 1;
    QTest::newRow("one inserted in the middle") << QStringList{"1=a", "3=c"} << three << ""
                                                << "1-1"
                                                << ""
                                                << "3" << 2;
    // Mixes both kinds in one reload: id 3 keeps row 2 and changes from c to C, while id 4 is
    // inserted behind it as row 3.
    QTest::newRow("last edited and one appended") << three << QStringList{"1=a", "2=b", "3=C", "4=d"} << ""
                                                  << "3-3"
                                                  << "2-2"
                                                  << "1" << 0;
    QTest::newRow("all replaced") << three << QStringList{"7=x", "8=y"} << "0-2"
                                  << "0-1"
                                  << ""
                                  << "2" << -1;
    QTest::newRow("emptied") << three << QStringList{} << "0-2"
                             << ""
                             << ""
                             << "1" << -1;
}

void TestMessageListModel::reload() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, removed);
    QFETCH(QString, inserted);
    QFETCH(QString, changed);
    QFETCH(QString, followed);
    QFETCH(int, followedRow);
    MessageListModel &model = *m_rig->model;
    model.setMessages(parse(before));
    // A persistent index is kept up to date by the model's own begin/end row calls, so it proves
    // that these were made with the right rows. It has to be taken while the old list is loaded;
    // with no id to follow it stays invalid.
    const QPersistentModelIndex tracked =
        followed.isEmpty() ? QModelIndex() : model.index(model.rowOf(followed));

    // The spies start after the first fill, so only the signals of the second setMessages are
    // counted.
    QSignalSpy removedSpy(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy insertedSpy(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);
    model.setMessages(parse(after));

    QCOMPARE(ranges(removedSpy), removed);
    QCOMPARE(ranges(insertedSpy), inserted);
    QCOMPARE(ranges(changedSpy), changed);
    // A reset would make the final data right as well, but it invalidates persistent indexes, and
    // views lose their selection with it.
    QCOMPARE(resetSpy.count(), 0);
    // Compares whole messages, so this also fails when a row was announced properly but an old
    // field was kept.
    QCOMPARE(model.messages(), parse(after));
    // The id lookup must agree with the list after rows have moved, not just right after a first
    // load. Expecting rowOf to return this very row works because no id occurs twice in the table.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString id = model.messageAt(row).idText;
        QCOMPARE(model.index(row).data(MessageListModel::MessageIdRole).toString(), id);
        QCOMPARE(model.index(row).data(Qt::DisplayRole).toString(), model.messageAt(row).message);
        QCOMPARE(model.rowOf(id), row);
    }
    if (!followed.isEmpty()) {
        // A removed row leaves the persistent index invalid, which is mapped to -1 to match what
        // rowOf returns for an unknown id.
        QCOMPARE(tracked.isValid() ? tracked.row() : -1, followedRow);
        QCOMPARE(model.rowOf(followed), followedRow);
    }
}

void TestMessageListModel::rolesOfOneMessage_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("fromClient");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("accessible");

    // The test runs in Tokyo (UTC+9, no summer time): the times are local.
    QTest::newRow("the customer is You") << "client"
                                         << "Ann"
                                         << "2026-12-01T05:05:00Z"
                                         << "You" << true << "02:05 PM"
                                         << "You, 02:05 PM: ready?";
    // The offset in the string is respected: 14:05+09:00 is already Tokyo time, whereas 05:05Z in
    // the row above needs nine hours added. Both end at 02:05 PM.
    QTest::newRow("staff by their name") << "booster"
                                         << "Mia"
                                         << "2026-12-01T14:05:00+09:00"
                                         << "Mia" << false << "02:05 PM"
                                         << "Mia, 02:05 PM: ready?";
    // 23:59:59.500Z is 08:59:59.5 the next morning in Tokyo. The expected 08:59 AM means that
    // seconds and fractions are cut off, not rounded up to 09:00.
    QTest::newRow("any other role is staff") << "support"
                                             << "Quolm Support"
                                             << "2026-12-01T23:59:59.500Z"
                                             << "Quolm Support" << false << "08:59 AM"
                                             << "Quolm Support, 08:59 AM: ready?";
    QTest::newRow("a time without zone is local") << "booster"
                                                  << "Mia"
                                                  << "2026-12-01T09:30:00"
                                                  << "Mia" << false << "09:30 AM"
                                                  << "Mia, 09:30 AM: ready?";
    // Only the time and its comma disappear from the accessible text; the sender and the colon
    // stay.
    QTest::newRow("an unreadable time is left out") << "client"
                                                    << "Ann"
                                                    << "yesterday"
                                                    << "You" << true << ""
                                                    << "You: ready?";
    // With neither part present the colon goes as well, so a screen reader does not start with
    // stray punctuation.
    QTest::newRow("no name and no time") << "booster"
                                         << ""
                                         << ""
                                         << "" << false << ""
                                         << "ready?";
}

void TestMessageListModel::rolesOfOneMessage() {
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, createdAt);
    QFETCH(QString, sender);
    QFETCH(bool, fromClient);
    QFETCH(QString, time);
    QFETCH(QString, accessible);
    MessageListModel &model = *m_rig->model;
    model.setMessages(
        {Rig::message(QStringLiteral("10400"), QStringLiteral("ready?"), role, name, createdAt)});
    const QModelIndex index = model.index(0);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("ready?"));
    QCOMPARE(index.data(MessageListModel::OriginalTextRole).toString(), QStringLiteral("ready?"));
    QCOMPARE(index.data(MessageListModel::MessageIdRole).toString(), QStringLiteral("10400"));
    QCOMPARE(index.data(MessageListModel::SenderRole).toString(), sender);
    QCOMPARE(index.data(MessageListModel::FromClientRole).toBool(), fromClient);
    QCOMPARE(index.data(MessageListModel::TimeRole).toString(), time);
    QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), accessible);
    // Nothing has been translated yet, so the shown text equals the original and no language is
    // named.
    QCOMPARE(index.data(MessageListModel::TranslatedRole).toBool(), false);
    QCOMPARE(index.data(MessageListModel::LanguageRole).toString(), QString());
    // No account key has been set on this rig, hence the empty first argument. The expectation is
    // built with the same identity function instead of a literal, so the test does not depend on
    // how the parts are joined.
    QCOMPARE(index.data(MessageListModel::IdentityRole).toString(),
             MessageTranslations::identity(QString(), QStringLiteral("10400"), QStringLiteral("ready?")));
}

// "offered" and "enabled" are separate because a missing account key only disables the button,
// while a text of nothing but white space removes it.
void TestMessageListModel::translateButton_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("accountKey");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("signed in") << "hola"
                               << "website:12" << true << true;
    QTest::newRow("no account key: shown, disabled") << "hola"
                                                     << "" << true << false;
    // No button, nothing to press.
    QTest::newRow("spaces only: none") << " \t "
                                       << "website:12" << false << false;
    QTest::newRow("empty: none") << ""
                                 << "website:12" << false << false;
}

void TestMessageListModel::translateButton() {
    QFETCH(QString, text);
    QFETCH(QString, accountKey);
    QFETCH(bool, offered);
    QFETCH(bool, enabled);
    // The key is set before the messages arrive; newAccountMakesNewIdentities covers the opposite
    // order.
    m_rig->translations->setAccountKey(accountKey);
    m_rig->model->setMessages({Rig::message(QStringLiteral("1"), text)});
    const QModelIndex index = m_rig->model->index(0);
    QCOMPARE(index.data(MessageListModel::OffersToggleRole).toBool(), offered);
    QCOMPARE(index.data(MessageListModel::ToggleEnabledRole).toBool(), enabled);
    const QString idle = offered ? QStringLiteral("Translate") : QString();
    QCOMPARE(index.data(MessageListModel::ToggleTextRole).toString(), idle);
    QCOMPARE(index.data(MessageListModel::BusyRole).toBool(), false);
    QCOMPARE(index.data(MessageListModel::FailedTextRole).toString(), QString());
    // A request begins only where the button is offered and enabled; it
    // shows at once as busy.
    m_rig->model->toggleTranslation(0);
    // The list has just row 0, so 7 and -1 are out of range on both sides. They must be ignored
    // and leave the state of row 0 as the first call made it.
    m_rig->model->toggleTranslation(7);
    m_rig->model->toggleTranslation(-1);
    // No event loop runs between the toggle and this check, so the busy state has to be set within
    // the call itself, not when an answer comes in.
    QCOMPARE(index.data(MessageListModel::BusyRole).toBool(), offered && enabled);
    QCOMPARE(index.data(MessageListModel::ToggleTextRole).toString(),
             offered && enabled ? QStringLiteral("Translating…") : idle);
}

void TestMessageListModel::translationsSignalTheirRows() {
    MessageListModel &model = *m_rig->model;
    model.setMessages(parse({"1=a", "2=b", "3=c", "4=d"}));
    // Row 1 goes: the rows after it move up, and so do their signals.
    model.setMessages(parse({"1=a", "3=c", "4=d"}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The signals are emitted by hand, which tests the mapping from id to row without any
    // translation taking place. Id 4 was at row 3 and is now at row 2; id 2 is gone and must
    // produce nothing, so a single "2-2" remains.
    Q_EMIT m_rig->translations->changed(QStringLiteral("4"));
    Q_EMIT m_rig->translations->changed(QStringLiteral("2"));
    QCOMPARE(ranges(changed), QStringLiteral("2-2"));

    // The server sent one id twice: both rows follow it.
    model.setMessages(parse({"1=a", "5=e", "5=f"}));
    // The reload may itself emit dataChanged, so the spy is emptied before the part that is
    // measured.
    changed.clear();
    Q_EMIT m_rig->translations->changed(QStringLiteral("5"));
    QCOMPARE(ranges(changed), QStringLiteral("1-1,2-2"));
    // Removing the twin in the middle leaves one row of the id, found again.
    model.setMessages(parse({"1=a", "5=f"}));
    // Whether the reload kept the first twin and changed its text from e to f, or removed it, does
    // not matter here: what counts is that id 5 now leads to row 1 alone, with no leftover entry
    // for row 2.
    changed.clear();
    Q_EMIT m_rig->translations->changed(QStringLiteral("5"));
    QCOMPARE(ranges(changed), QStringLiteral("1-1"));

    changed.clear();
    // A reset names no id, so the whole list has to be announced, here as one range.
    Q_EMIT m_rig->translations->reset();
    QCOMPARE(ranges(changed), QStringLiteral("0-1"));
}

void TestMessageListModel::newAccountMakesNewIdentities() {
    MessageListModel &model = *m_rig->model;
    model.setMessages(parse({"1=a", "2=b"}));
    // Starting point for the check further down: without an account key the button is disabled,
    // and the key alone must enable it, with no reload of the messages.
    QCOMPARE(model.index(1).data(MessageListModel::ToggleEnabledRole).toBool(), false);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    m_rig->translations->setAccountKey(QStringLiteral("website:12"));
    QCOMPARE(ranges(changed), QStringLiteral("0-1"));
    // The account key is part of the identity, so rows loaded earlier must not go on returning the
    // one built with an empty key.
    QCOMPARE(model.index(1).data(MessageListModel::IdentityRole).toString(),
             MessageTranslations::identity(QStringLiteral("website:12"), QStringLiteral("2"),
                                           QStringLiteral("b")));
    QCOMPARE(model.index(1).data(MessageListModel::ToggleEnabledRole).toBool(), true);

    // Another target: every row may show something else.
    changed.clear();
    m_rig->translations->setTarget(QStringLiteral("ja"));
    QCOMPARE(ranges(changed), QStringLiteral("0-1"));
}

void TestMessageListModel::languageChangesEveryRow() {
    MessageListModel &model = *m_rig->model;
    model.setMessages({Rig::message(QStringLiteral("1"), QStringLiteral("hola"), QStringLiteral("client"),
                                    QStringLiteral("Ann"), QStringLiteral("2026-12-01T05:05:00Z")),
                       Rig::message(QStringLiteral("2"), QStringLiteral("ok"))});
    // Shows the English form first, so that the later 14:05 is known to come from the language
    // switch and not from the message.
    QCOMPARE(model.index(0).data(MessageListModel::TimeRole).toString(), QStringLiteral("02:05 PM"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    m_rig->language->change(QStringLiteral("es"));
    // Sender, time, button label and accessible text all depend on the language, so a single
    // change over both rows is due although no message was altered.
    QCOMPARE(ranges(changed), QStringLiteral("0-1"));
    QCOMPARE(model.index(0).data(MessageListModel::SenderRole).toString(), QStringLiteral("Tú"));
    QCOMPARE(model.index(0).data(MessageListModel::TimeRole).toString(), QStringLiteral("14:05"));
    QCOMPARE(model.index(0).data(MessageListModel::ToggleTextRole).toString(), QStringLiteral("Traducir"));
    QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Tú, 14:05: hola"));
}

void TestMessageListModel::clearRemovesEveryRow() {
    MessageListModel &model = *m_rig->model;
    model.clear();
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Clearing an empty list must not signal anything: the range would be 0 to -1, which Qt's
    // beginRemoveRows does not accept.
    model.clear();
    QCOMPARE(removed.count(), 0);
    model.setMessages(parse({"1=a", "2=b"}));
    model.clear();
    QCOMPARE(ranges(removed), QStringLiteral("0-1"));
    QCOMPARE(model.rowCount(), 0);
    // The id lookup has to be emptied along with the rows, or it would still point to a row that
    // no longer exists.
    QCOMPARE(model.rowOf(QStringLiteral("1")), -1);
}

// The messages are made from id and text only, so the sender Mia and the time in the expected
// texts come from the rig's defaults.
void TestMessageListModel::attachmentsReachTheRoleAndTheRowText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("accessible");

    const QStringList two{QStringLiteral("📎 a.png · 1 KB"), QStringLiteral("📎 b.pdf · 3 KB")};
    QTest::newRow("none: the text alone") << "see this" << QStringList{} << "en"
                                          << "Mia, 02:05 PM: see this";
    QTest::newRow("two after the text")
        << "see this" << two << "en"
        << "Mia, 02:05 PM: see this. Attachments: 📎 a.png · 1 KB, 📎 b.pdf · 3 KB";
    // The stop is added only where the text lacks an ending of its own: "see this" becomes "see
    // this. Attachments:", while "is this ok?" is followed by just a space.
    QTest::newRow("a text that ends a sentence gets no second stop")
        << "is this ok?" << QStringList{two.at(0)} << "en"
        << "Mia, 02:05 PM: is this ok? Attachments: 📎 a.png · 1 KB";
    // The text is two spaces, not empty. It counts as no text in the accessible string, so the
    // word Attachments follows the colon directly with no stop before it.
    QTest::newRow("a file without text") << "  " << QStringList{two.at(1)} << "en"
                                         << "Mia, 02:05 PM: Attachments: 📎 b.pdf · 3 KB";
    // The heading word and the time format change with the language; the label is passed through
    // as it was given.
    QTest::newRow("the word follows the language") << "смотри" << QStringList{two.at(0)} << "ru"
                                                   << "Mia, 14:05: смотри. Вложения: 📎 a.png · 1 KB";
}

void TestMessageListModel::attachmentsReachTheRoleAndTheRowText() {
    QFETCH(QString, text);
    QFETCH(QStringList, labels);
    QFETCH(QString, language);
    QFETCH(QString, accessible);
    m_rig->language->change(language);
    OrderMessage message = Rig::message(QStringLiteral("1"), text);
    message.attachmentLabels = labels;
    m_rig->model->setMessages({message});
    const QModelIndex index = m_rig->model->index(0);
    QCOMPARE(index.data(MessageListModel::AttachmentsRole).toStringList(), labels);
    QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), accessible);
    // The shown text stays the message's own.
    QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
    // Code that finds roles by name depends on this exact spelling.
    QCOMPARE(m_rig->model->roleNames().value(MessageListModel::AttachmentsRole), QByteArray("attachments"));
}

// Guards the comparison used during a reload. If it looked at id, text and sender alone, a message
// whose files changed would keep showing the old ones.
void TestMessageListModel::attachmentsChangeTheirRow() {
    MessageListModel &model = *m_rig->model;
    QList<OrderMessage> messages = parse({"1=a", "2=b", "3=c"});
    model.setMessages(messages);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // A reload where only the files of one message differ: that row
    // changes, in place.
    messages[1].attachmentLabels = QStringList{QStringLiteral("📎 a.png · 1 KB")};
    model.setMessages(messages);
    QCOMPARE(ranges(changed), QStringLiteral("1-1"));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.index(1).data(MessageListModel::AttachmentsRole).toStringList(),
             messages.at(1).attachmentLabels);
    changed.clear();
    // Loading the same list again must be silent, which shows that the new labels were stored and
    // are compared by value.
    model.setMessages(messages);
    QCOMPARE(changed.count(), 0);
}

void TestMessageListModel::senderTexts_data() {
    QTest::addColumn<QString>("ownKey");
    QTest::addColumn<QString>("staffFallback");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sender");

    // The null QString() in ownKey means that setSenderTexts is not called at all, so this row and
    // the other one like it check the defaults.
    QTest::newRow("own: the order chat's key by default") << QString() << QString() << "client"
                                                          << "Ann"
                                                          << "You";
    // The key is looked up as a text, "Pre-sales", and replaces "You" for the customer. The
    // fallback given with it must have no effect on the customer's own messages.
    QTest::newRow("own: the key set") << "presales.tab"
                                      << "Quolm Support"
                                      << "client"
                                      << "Ann"
                                      << "Pre-sales";
    QTest::newRow("staff without a name: empty by default") << QString() << QString() << "support"
                                                            << ""
                                                            << "";
    QTest::newRow("staff without a name: the fallback") << "presales.you"
                                                        << "Quolm Support"
                                                        << "support"
                                                        << ""
                                                        << "Quolm Support";
    QTest::newRow("staff with a name: the name wins") << "presales.you"
                                                      << "Quolm Support"
                                                      << "support"
                                                      << "Lena"
                                                      << "Lena";
    // An empty name triggers the fallback for staff only; the customer's label comes from the key,
    // whatever the name is.
    QTest::newRow("the customer without a name is not staff") << "presales.you"
                                                              << "Quolm Support"
                                                              << "client"
                                                              << ""
                                                              << "You";
}

void TestMessageListModel::senderTexts() {
    QFETCH(QString, ownKey);
    QFETCH(QString, staffFallback);
    QFETCH(QString, role);
    QFETCH(QString, name);
    QFETCH(QString, sender);
    MessageListModel &model = *m_rig->model;
    // The time "x" cannot be read and is left out, so the accessible text is just sender and
    // message, as in "You: hi". The second message is there to show that the change signal covers
    // more than the row being checked.
    model.setMessages(
        {Rig::message(QStringLiteral("1"), QStringLiteral("hi"), role, name, QStringLiteral("x")),
         Rig::message(QStringLiteral("2"), QStringLiteral("ok"))});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    if (!ownKey.isNull()) {
        model.setSenderTexts(ownKey, staffFallback);
        // Every row may name its sender anew.
        QCOMPARE(ranges(changed), QStringLiteral("0-1"));
        changed.clear();
        // Setting the same pair again changes nothing that is shown, so it must not cause a
        // repaint of the list.
        model.setSenderTexts(ownKey, staffFallback);
        QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(model.index(0).data(MessageListModel::SenderRole).toString(), sender);
    // An empty sender takes its colon with it: the text is "hi", not ": hi".
    QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(),
             sender.isEmpty() ? QStringLiteral("hi") : sender + QStringLiteral(": hi"));
}

int main(int argc, char *argv[]) {
    // A zone of its own, without summer time, so the times shown are local
    // ones whatever the machine's zone.
    qputenv("TZ", "Asia/Tokyo");
    // Created before the test object, so that it exists when init builds the first rig and is
    // destroyed last.
    QApplication app(argc, argv);
    TestMessageListModel test;
    // The result is the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagelistmodel.moc"
