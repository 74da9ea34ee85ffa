/*
 * Builds and holds the support state behind the support endpoints. seed turns the fixture's JSON
 * into a separate Seed, checking as it goes, and hands it back only when the whole section is
 * sound, so a bad fixture leaves a running desk untouched. replace then swaps that Seed in as the
 * desk's new state. Each problem text continues the quoted path its caller began, which is why the
 * literals in seedConversation open with a dot and close a quote they did not open.
 */
#include "SupportDesk.h"

#include "AttachmentFile.h"
#include "common/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <utility>

namespace quolm::devserver {

namespace {

// A missing or non-string value reads as an empty string, which does not parse, so this also
// refuses an absent time.
bool isTime(const QJsonValue &value) {
    return QDateTime::fromString(value.toString(), Qt::ISODate).isValid();
}

// One conversation of the section into seed; empty when it went in, else
// what is wrong with it.
QString seedConversation(const QJsonObject &entry, SupportDesk::Seed &seed) {
    // The caller has already checked that this account is known and has no conversation in the
    // seed yet. On a problem the seed may be left half filled, so the caller must drop it.
    const QString account = entry.value(QLatin1String("account")).toString();
    // A status that is absent or not a string falls back to waiting; only a string with another
    // value is refused below.
    const QString status = entry.value(QLatin1String("status")).toString(SupportBook::waiting);
    if (status != SupportBook::waiting && status != SupportBook::handling)
        return QStringLiteral(".status\" must be \"waiting\" or \"handling\"");
    const QJsonValue agent = entry.value(QLatin1String("assignedSupportDisplayName"));
    if (!agent.isUndefined() && !agent.isString())
        return QStringLiteral(".assignedSupportDisplayName\" must be a string");
    if (!isTime(entry.value(QLatin1String("createdAt"))))
        return QStringLiteral(".createdAt\" must be an ISO 8601 time");
    const QJsonValue messages = entry.value(QLatin1String("messages"));
    if (!messages.isArray())
        return QStringLiteral(".messages\" must be an array");

    // open creates the conversation here because the account has none yet. The reference points
    // into seed.book and is filled in place, so nothing has to be put back at the end.
    SupportBook::Conversation &conversation =
        seed.book.open(account, entry.value(QLatin1String("createdAt")).toString());
    conversation.status = status;
    conversation.assignedSupportDisplayName = agent.toString();
    int staff = 0;
    for (qsizetype i = 0; i < messages.toArray().size(); ++i) {
        const QJsonValue message = messages.toArray().at(i);
        // Joined to the caller's prefix this gives, for example,
        // "support.conversations[0].messages[2].createdAt" with both quotes in place.
        const QString where = QStringLiteral(".messages[%1]").arg(i);
        const QString role = message[QLatin1String("senderRole")].toString();
        if (role != QLatin1String("client") && role != QLatin1String("staff"))
            return where + QStringLiteral(".senderRole\" must be \"client\" or \"staff\"");
        if (!message[QLatin1String("senderDisplayName")].isString() ||
            !message[QLatin1String("message")].isString())
            return where + QStringLiteral("\" needs string \"senderDisplayName\" and \"message\"");
        if (!isTime(message[QLatin1String("createdAt")]))
            return where + QStringLiteral(".createdAt\" must be an ISO 8601 time");
        const QJsonValue files = message[QLatin1String("attachments")];
        if (!files.isUndefined() && !files.isArray())
            return where + QStringLiteral(".attachments\" must be an array");
        QJsonArray records;
        for (const QJsonValue &file : files.toArray()) {
            AttachmentFile::Checked checked = AttachmentFile::fromEntry(file);
            if (const auto *refusal = std::get_if<AttachmentFile::Refusal>(&checked))
                return where + QStringLiteral(".attachments\": ") + refusal->why;
            AttachmentFile &made = std::get<AttachmentFile>(checked);
            // Only the record goes into the message; the bytes are moved into the attachments
            // store under the same account. The last argument marks files of client messages as
            // the customer's own.
            records.append(seed.attachments
                               .add(account, made.name, made.mime, std::move(made.bytes),
                                    role == QLatin1String("client"))
                               .record());
        }
        // Counted because "unread" may not exceed it; the walk back at the end relies on that
        // limit.
        staff += role == QLatin1String("staff") ? 1 : 0;
        seed.book.append(conversation, role, message[QLatin1String("senderDisplayName")].toString(),
                         message[QLatin1String("message")].toString(), records,
                         message[QLatin1String("createdAt")].toString());
    }

    // Read through everything but the last `unread` staff messages.
    const QJsonValue unreadValue = entry.value(QLatin1String("unread"));
    const int unread = unreadValue.toInt(-1);
    if (!unreadValue.isUndefined() && (unreadValue.toDouble() != unread || unread < 0 || unread > staff))
        return QStringLiteral(".unread\" must be a whole number from 0 to the staff messages' count");
    // Sequences run from 1 without gaps, so the message count is also the last sequence, and 0
    // means nothing has been read.
    conversation.readThrough = qint64(conversation.messages.size());
    // Walks back until enough staff messages lie after the mark. With staff, staff, client, staff,
    // client and unread 2, the mark goes from 5 to 1, leaving staff messages 2 and 4 unread. As
    // unread is at most the staff count, the loop ends before bySequence would be asked for 0.
    for (int left = std::max(unread, 0); left > 0; --conversation.readThrough) {
        if (conversation.bySequence(conversation.readThrough)->fromStaff())
            --left;
    }
    return {};
}

} // namespace

const QString SupportDesk::defaultAgent = QStringLiteral("Mira · Quolm Support");

// The desk keeps only a pointer to its clock, so one given to setClock must outlive the desk.
SupportDesk::SupportDesk()
    : m_clock(&SystemClock::instance()) {}

// UTC in whole seconds: 1500 ms becomes 1970-01-01T00:00:01Z. Messages stored within one second
// share a time, so their order comes from the sequence.
QString SupportDesk::nowIso() const {
    return QDateTime::fromMSecsSinceEpoch(m_clock->nowMs(), Qt::UTC).toString(Qt::ISODate);
}

// Stops at the first problem and writes why only then, so why must point to a string. An absent
// section is a valid, empty seed, while a JSON null is refused because it is not an object.
std::optional<SupportDesk::Seed> SupportDesk::seed(const QJsonValue &section, const QStringList &accountIds,
                                                   QString *why) {
    Seed seed;
    if (section.isUndefined())
        return seed;
    const QJsonValue conversations = section[QLatin1String("conversations")];
    const QJsonValue progress = section[QLatin1String("progress")];
    if (!section.isObject() || (!conversations.isUndefined() && !conversations.isArray()) ||
        (!progress.isUndefined() && !progress.isArray())) {
        *why = QStringLiteral("\"support\" must be {\"conversations\"?: [...], \"progress\"?: [...]}");
        return std::nullopt;
    }
    // An absent list converts to an empty array, so the loop simply does not run.
    for (qsizetype i = 0; i < conversations.toArray().size(); ++i) {
        const QJsonValue entry = conversations.toArray().at(i);
        const QString where = QStringLiteral("\"support.conversations[%1]").arg(i);
        const QString account = entry[QLatin1String("account")].toString();
        // Looking the account up in the seed being built is what catches a second conversation for
        // the same account.
        if (!entry.isObject() || !accountIds.contains(account) || seed.book.of(account)) {
            *why = where + QStringLiteral(".account\" must name an account of \"auth\", once");
            return std::nullopt;
        }
        if (const QString problem = seedConversation(entry.toObject(), seed); !problem.isEmpty()) {
            *why = where + problem;
            return std::nullopt;
        }
    }
    for (qsizetype i = 0; i < progress.toArray().size(); ++i) {
        const QJsonValue entry = progress.toArray().at(i);
        const QString where = QStringLiteral("\"support.progress[%1]").arg(i);
        const QString account = entry[QLatin1String("account")].toString();
        if (!entry.isObject() || !accountIds.contains(account)) {
            *why = where + QStringLiteral(".account\" must name an account of \"auth\"");
            return std::nullopt;
        }
        if (const QString problem = SupportProgress::problem(entry[QLatin1String("items")]);
            !problem.isEmpty()) {
            *why = where + QStringLiteral("\": ") + problem;
            return std::nullopt;
        }
        // An account may appear more than once here, unlike above; its last entry replaces the
        // earlier ones.
        seed.progress.setItems(account, entry[QLatin1String("items")].toArray());
    }
    return seed;
}

// Also ends a switched progress failure, since the seeded progress starts with Failure::None. The
// clock stays as it was. Pointers and references taken from the old book or attachments must not
// be used afterwards.
void SupportDesk::replace(Seed seed) {
    m_book = std::move(seed.book);
    m_attachments = std::move(seed.attachments);
    m_progress = std::move(seed.progress);
    m_storeThenFail = false;
}

} // namespace quolm::devserver
