#pragma once

#include "SupportAttachments.h"
#include "SupportBook.h"
#include "SupportProgress.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace quolm {
class Clock;
}

namespace quolm::devserver {

// Everything the support endpoints serve, per account: the pre-sales
// conversations, their files and the progress of the customer's cases,
// seeded from the fixture's "support" section, plus the one lever that
// lives between requests (a send stored and then answered as failed).
class SupportDesk final {
public:
    // Who answers when nobody has taken the conversation yet.
    static const QString defaultAgent;

    struct Seed {
        SupportBook book;
        SupportAttachments attachments;
        SupportProgress progress;
    };
    // The fixture's optional "support" section: {"conversations"?: [{"account"
    // (one of accountIds, each once), "status"?: "waiting"|"handling",
    // "assignedSupportDisplayName"?, "createdAt", "unread"?: how many of the
    // last staff messages the customer has not read, "messages": [{"senderRole":
    // "client"|"staff", "senderDisplayName", "createdAt", "message",
    // "attachments"?: [AttachmentFile::fromEntry]}]}], "progress"?: [{"account",
    // "items"}]}. nullopt, with why, when it cannot be taken over.
    static std::optional<Seed> seed(const QJsonValue &section, const QStringList &accountIds, QString *why);
    // A new world: the seed's state, with nothing armed.
    void replace(Seed seed);

    SupportDesk();
    void setClock(const Clock &clock) { m_clock = &clock; }
    QString nowIso() const;

    SupportBook &book() { return m_book; }
    SupportAttachments &attachments() { return m_attachments; }
    SupportProgress &progress() { return m_progress; }

    // The next new send is stored and then answered 500.
    void armStoreThenFail() { m_storeThenFail = true; }
    bool takeStoreThenFail() { return std::exchange(m_storeThenFail, false); }

private:
    const Clock *m_clock;
    SupportBook m_book;
    SupportAttachments m_attachments;
    SupportProgress m_progress;
    bool m_storeThenFail = false;
};

} // namespace quolm::devserver
