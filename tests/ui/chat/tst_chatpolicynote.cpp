// The note under a team chat says why it cannot be written to, or until when
// it stays open; a support chat has none.

#include "support/LoopbackApiRig.h"
#include "ui/chat/ChatPolicyNote.h"

#include <QTest>
#include <QTimeZone>

using namespace quolm;
using namespace quolm::ui;

// Lets the Qt Test data table hold a Kind, so that the column can be filled, fetched and compared.
Q_DECLARE_METATYPE(ChatPolicyNote::Kind)

class ChatPolicyNoteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void notes_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<ChatPolicyNote::Kind>("kind");
        QTest::addColumn<QString>("text");
        const QString readOnly =
            QStringLiteral("Team chat is read-only. Contact Support for after-sales help.");
        using Kind = ChatPolicyNote::Kind;
        // This reason code has a text of its own; TEAM_CHAT_CLOSED and a missing reason share the
        // general one.
        QTest::newRow("no active team") << "team" << false << ""
                                        << "TEAM_CHAT_NO_ACTIVE_TEAM" << Kind::ReadOnly
                                        << "Team chat opens after your service team is assigned.";
        QTest::newRow("closed") << "team" << false << ""
                                << "TEAM_CHAT_CLOSED" << Kind::ReadOnly << readOnly;
        QTest::newRow("no reason") << "team" << false << ""
                                   << "" << Kind::ReadOnly << readOnly;
        // An end time is set as well, yet the note must not mention it, because writable is
        // checked first.
        QTest::newRow("read-only outranks the time") << "team" << false << "2026-12-20T10:00:00Z"
                                                     << "" << Kind::ReadOnly << readOnly;
        // 10:05Z reads as 10:05 AM only because main() puts the process in UTC.
        QTest::newRow("open for a day")
            << "team" << true << "2026-12-20T10:05:00Z"
            << "" << Kind::OpenUntil
            << "Team chat remains open until Dec 20, 2026 10:05 AM. After that, use Support.";
        // An end that does not parse is shown as it came, not dropped.
        QTest::newRow("unreadable end")
            << "team" << true << "tomorrow"
            << "" << Kind::OpenUntil << "Team chat remains open until tomorrow. After that, use Support.";
        QTest::newRow("open") << "team" << true << ""
                              << "" << Kind::None << "";
        // The same policy as in "no reason": the channel alone makes the difference.
        QTest::newRow("support closed") << "support" << false << ""
                                        << "" << Kind::None << "";
    }

    void notes() {
        QFETCH(QString, channel);
        QFETCH(bool, writable);
        QFETCH(QString, until);
        QFETCH(QString, reason);
        ChatPolicy policy;
        policy.writable = writable;
        // An empty cell leaves the field as ChatPolicy sets it up, so it stands for an absent
        // value.
        if (!until.isEmpty())
            policy.writableUntil = until;
        if (!reason.isEmpty())
            policy.readOnlyReason = reason;
        const ChatPolicyNote::Note note = ChatPolicyNote::forChannel(channel, policy, *m_rig.language);
        QTEST(note.kind, "kind");
        QTEST(note.text, "text");
    }

private:
    // One rig serves all rows; the test takes only its language.
    test::LoopbackApiRig m_rig;
};

int main(int argc, char **argv) {
    // The time of the note is the device's own: the test's device is in UTC.
    qputenv("TZ", "UTC");
    // The application has to exist before the test object, since the rig is a member and is built
    // with it.
    QCoreApplication app(argc, argv);
    ChatPolicyNoteTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chatpolicynote.moc"
